// The number forms of the skeleton text formats: a leading number of a token (strtof from
// its start, the rest ignored) and a leading integer (as sscanf "%d"). Nothing converted
// gives "Invalid number." on the chain; the caller adds its own message after it.
#ifndef ZAASFNUMBERS_H
#define ZAASFNUMBERS_H

#include "ZtStr.h"

class ZtStatusChain;

// True when the token starts with a number; value stored then (may be infinite or NaN).
bool ZaReadLeadingFloat(const char* token, float* value, ZtStatusChain& chain);
bool ZaReadLeadingFloat(const char* token, float* value);   // global chain

// True when the token starts with a decimal integer (leading blanks and a sign allowed)
// that fits an int; a number beyond the int range gives false without a message, so the
// caller refuses it as an invalid value.
bool ZaReadLeadingInt(const char* token, int* value);

// The refusal of a number that is NaN or infinite as read, or becomes so on conversion:
// "Invalid value of <token> for <what>.", the token as the file has it (long ones cut).
ZtStr ZaNotFiniteMessage(const char* token, const char* what);

#endif
