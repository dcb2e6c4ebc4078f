/*
 * Exercises MyVec through its constructors, indexing, arithmetic, norms and streaming. Tests build
 * small vectors and compare results with known numbers, copying whole vectors out through one
 * helper so that length and elements are checked together. Plain equality is enough, because the
 * inputs give exact results or repeat the same rounding on both sides.
 */
#include "legacy/myvec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace {

std::vector<double> values(const MyVec& v) {
  // A negative count would convert to a huge size_t, so it gives an empty buffer instead.
  std::vector<double> out(v.GetSize() > 0 ? v.GetSize() : 0);
  // The count passed is 0, yet the whole vector must arrive, or the expected lists below would not
  // match.
  v.GetValue(0, out.data());
  return out;
}

TEST(MyVec, SizedConstructorZeroesAndIndexesBothWays) {
  MyVec v(4);
  EXPECT_EQ(v.GetSize(), 4);
  EXPECT_EQ(values(v), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
  v(1) = 2.5;
  EXPECT_EQ(v[0], 2.5);
  v[3] = -1.0;
  EXPECT_EQ(v(4), -1.0);
  // Parentheses count from 1 and brackets from 0, and both reach the same storage.
  EXPECT_EQ(&v(1), &v[0]);
}

TEST(MyVec, ValueConstructorsAndSetValue) {
  const double a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7;
  EXPECT_EQ(values(MyVec(a, b, c)), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(values(MyVec(a, b, c, d, e, f)), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(values(MyVec(a, b, c, d, e, f, g)), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  MyVec v(2);
  const double src[5] = {9, 8, 7, 6, 5};
  // The vector had 2 elements, so SetValue must also change the size.
  v.SetValue(5, src);
  EXPECT_EQ(v.GetSize(), 5);
  EXPECT_EQ(values(v), (std::vector<double>{9, 8, 7, 6, 5}));
}

TEST(MyVec, CopiesAreDeepAndSelfAssignmentKeepsTheVector) {
  MyVec a(1.0, 2.0, 3.0);
  MyVec b(a);
  b[0] = 10.0;
  EXPECT_EQ(a[0], 1.0);
  // Starts longer than a, so the assignment has to shrink it from 7 to 3.
  MyVec c(7);
  c = a;
  EXPECT_EQ(c.GetSize(), 3);
  a[1] = 20.0;
  EXPECT_EQ(c[1], 2.0);
  // Assigning through the alias would lose 1, 20, 3 if the old storage were released before
  // copying.
  MyVec& same = a;
  a = same;
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(values(a), (std::vector<double>{1.0, 20.0, 3.0}));
}

TEST(MyVec, ComparisonUsesTheLeftCount) {
  const MyVec shorter(1.0, 2.0, 3.0);
  const MyVec longer(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
  // Only the 3 elements of the left operand are compared, so the extra 4, 5, 6 do not matter.
  EXPECT_TRUE(shorter == longer);
  EXPECT_FALSE(shorter != longer);
  EXPECT_FALSE(longer == shorter.Cross(shorter));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const MyVec with_nan(1.0, nan, 3.0);
  EXPECT_FALSE(with_nan == with_nan);
  EXPECT_TRUE(with_nan != with_nan);
  // With no elements on the left nothing can differ, so the result is equal.
  EXPECT_TRUE(MyVec(0) == shorter);
}

TEST(MyVec, ElementwiseArithmetic) {
  const MyVec a(1.0, 4.0, 8.0);
  const MyVec b(2.0, -1.0, 0.5);
  const double two = 2.0;
  struct Case {
    const char* name;
    MyVec result;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"+a", +a, {1, 4, 8}},         {"-a", -a, {-1, -4, -8}},         {"a+b", a + b, {3, 3, 8.5}},
      {"a-b", a - b, {-1, 5, 7.5}},  {"a*b", a * b, {2, -4, 4}},       {"a/b", a / b, {0.5, -4, 16}},
      {"a+s", a + two, {3, 6, 10}},  {"a-s", a - two, {-1, 2, 6}},     {"a*s", a * two, {2, 8, 16}},
      {"a/s", a / two, {0.5, 2, 4}}, {"s+a", two + a, {3, 6, 10}},     {"s-a", two - a, {1, -2, -6}},
      {"s*a", two * a, {2, 8, 16}},  {"s/a", two / a, {2, 0.5, 0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(values(c.result), c.expected);
  }
  // Dividing 2 by the vector, then that by 2.
  EXPECT_EQ(values((two / a) / two), (std::vector<double>{1.0, 0.25, 0.125}));
  EXPECT_EQ(values(a), (std::vector<double>{1, 4, 8}));
}

TEST(MyVec, InPlaceArithmeticReturnsTheVector) {
  MyVec v(1.0, 2.0, 3.0);
  const MyVec w(1.0, 1.0, 2.0);
  const double s = 3.0;
  // Step by step: 2, 3, 5, then 6, 9, 15, then 5, 8, 13, and last 5, 8, 6.5.
  MyVec& r = ((((v += w) *= s) -= w) /= w);
  EXPECT_EQ(&r, &v);
  EXPECT_EQ(values(v), (std::vector<double>{5.0, 8.0, 6.5}));
  (((v += s) -= s) *= w) /= s;
  EXPECT_EQ(values(v), (std::vector<double>{5.0 / 3.0, 8.0 / 3.0, 13.0 / 3.0}));
}

TEST(MyVec, ProductsNormsAndExtrema) {
  const MyVec a(1.0, 2.0, 3.0);
  const MyVec b(4.0, 5.0, 6.0);
  EXPECT_EQ(values(a.Cross(b)), (std::vector<double>{-3.0, 6.0, -3.0}));
  EXPECT_EQ(a.Dot(b), 32.0);
  const MyVec c(3.0, -4.0, 0.0);
  EXPECT_EQ(c.Norm1(), 7.0);
  EXPECT_EQ(c.Norm2(), 5.0);
  EXPECT_EQ(c.NormInf(), 4.0);
  EXPECT_EQ(c.Max(), 3.0);
  EXPECT_EQ(c.Min(), -4.0);
  EXPECT_EQ(values(c.Absol()), (std::vector<double>{3.0, 4.0, 0.0}));
  // Sums over no elements are 0, but an extremum has no element to return and gives NaN.
  const MyVec empty(0);
  EXPECT_EQ(empty.Dot(empty), 0.0);
  EXPECT_EQ(empty.Norm1(), 0.0);
  EXPECT_EQ(empty.Norm2(), 0.0);
  EXPECT_TRUE(std::isnan(empty.NormInf()));
  EXPECT_TRUE(std::isnan(empty.Max()));
  EXPECT_TRUE(std::isnan(empty.Min()));
}

TEST(MyVec, StreamsOneElementPerLine) {
  MyVec v(1.5, 2.0, 3.0);
  std::ostringstream out;
  out << v;
  EXPECT_EQ(out.str(), "1.5\n2\n3\n");
  // The size is set beforehand: reading fills the 3 existing elements, separated by any
  // whitespace.
  MyVec in(3);
  std::istringstream text("4.25 -1e3\n7");
  text >> in;
  EXPECT_EQ(in.GetSize(), 3);
  EXPECT_EQ(values(in), (std::vector<double>{4.25, -1000.0, 7.0}));
}

}  // namespace
