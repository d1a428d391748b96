// Evaluation of the operator, function and assignment nodes.
//
// Not built yet: every evaluate here stops the process with a message naming the node,
// so that a missing computation can never pass for a value.
#include <cstdio>
#include <cstdlib>

#include "ZtExprNamespace.h"

typedef ZtExprNamespace NS;

namespace {

[[noreturn]] void notBuilt(const char* node)
{
    std::fprintf(stderr, "ZtExprNamespace::%s::evaluate: evaluation is not available.\n", node);
    std::abort();
}

}  // namespace

#define ZT_SCALAR_EVAL(Class) \
    float NS::Class::evaluate() { notBuilt(#Class); }
#define ZT_VECT_EVAL(Class) \
    void NS::Class::evaluate(ZtPoint&) { notBuilt(#Class); }
#define ZT_ROT_EVAL(Class) \
    void NS::Class::evaluate(ZtMatrix3&) { notBuilt(#Class); }
#define ZT_VOID_EVAL(Class) \
    void NS::Class::evaluate() { notBuilt(#Class); }

ZT_SCALAR_EVAL(ScalarNegateExpr)
ZT_ROT_EVAL(RotNegateExpr)
ZT_VECT_EVAL(VectNegateExpr)

ZT_SCALAR_EVAL(ScalarAddExpr)
ZT_SCALAR_EVAL(ScalarSubtractExpr)
ZT_SCALAR_EVAL(ScalarMultiplyExpr)
ZT_SCALAR_EVAL(ScalarDivideExpr)
ZT_SCALAR_EVAL(ScalarLessExpr)
ZT_SCALAR_EVAL(ScalarLessEqualExpr)
ZT_SCALAR_EVAL(ScalarEqualEqualExpr)
ZT_SCALAR_EVAL(ScalarNotEqualExpr)
ZT_SCALAR_EVAL(ScalarGreaterEqualExpr)
ZT_SCALAR_EVAL(ScalarGreaterExpr)

ZT_ROT_EVAL(RotAddExpr)
ZT_ROT_EVAL(RotSubtractExpr)
ZT_ROT_EVAL(RotScalarMultExpr)
ZT_ROT_EVAL(RotScalarDivideExpr)
ZT_ROT_EVAL(RotVectMultExpr)
ZT_VECT_EVAL(RotVectAddExpr)
ZT_VECT_EVAL(RotVectSubtractExpr)
ZT_VECT_EVAL(VectAddExpr)
ZT_VECT_EVAL(VectSubtractExpr)
ZT_VECT_EVAL(VectVectMultExpr)
ZT_VECT_EVAL(VectScalarMultExpr)
ZT_VECT_EVAL(VectScalarDivideExpr)
ZT_SCALAR_EVAL(VectDistExpr)

ZT_SCALAR_EVAL(SqrtFuncExpr)
ZT_SCALAR_EVAL(SinFuncExpr)
ZT_SCALAR_EVAL(ASinFuncExpr)
ZT_SCALAR_EVAL(CosFuncExpr)
ZT_SCALAR_EVAL(ACosFuncExpr)
ZT_SCALAR_EVAL(TanFuncExpr)
ZT_SCALAR_EVAL(ATanFuncExpr)
ZT_SCALAR_EVAL(ATan2FuncExpr)
ZT_SCALAR_EVAL(LogFuncExpr)
ZT_SCALAR_EVAL(ExpFuncExpr)
ZT_SCALAR_EVAL(PowFuncExpr)
ZT_SCALAR_EVAL(FloorFuncExpr)
ZT_SCALAR_EVAL(CeilFuncExpr)
ZT_SCALAR_EVAL(AbsFuncExpr)
ZT_SCALAR_EVAL(AbsVectorFuncExpr)
ZT_SCALAR_EVAL(AbsRotFuncExpr)
ZT_SCALAR_EVAL(MinFuncExpr)
ZT_SCALAR_EVAL(MaxFuncExpr)
ZT_SCALAR_EVAL(ClampFuncExpr)
ZT_SCALAR_EVAL(IfScalarFuncExpr)
ZT_VECT_EVAL(IfVectFuncExpr)
ZT_ROT_EVAL(IfRotFuncExpr)
ZT_SCALAR_EVAL(XValueFuncExpr)
ZT_SCALAR_EVAL(YValueFuncExpr)
ZT_SCALAR_EVAL(ZValueFuncExpr)
ZT_SCALAR_EVAL(DotFuncExpr)
ZT_VECT_EVAL(CrossFuncExpr)
ZT_VECT_EVAL(VectTripleExpr)
ZT_VECT_EVAL(VectFuncExpr)
ZT_ROT_EVAL(RotAxisExpr)

ZT_VOID_EVAL(ScalarAssignmentExpr)
ZT_VOID_EVAL(RotAssignmentExpr)
ZT_VOID_EVAL(VectAssignmentExpr)
