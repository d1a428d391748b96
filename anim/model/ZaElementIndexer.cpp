#include "ZaElementIndexer.h"
