#pragma once
// Small scalar helpers of the numerical library.

namespace RK {

// Largest / smallest of a[0..n-1], scanning from a[0] and replacing only on a
// strictly larger / smaller element. n <= 0 gives NaN.
double ArrayMax(const double* a, int n);
double ArrayMin(const double* a, int n);

// a if a > b, else b / a if a < b, else b.
double Max(double a, double b);
double Min(double a, double b);

// Magnitude of a with the sign of b (a zero a gives the zero of the opposite
// sign bit, and a NaN b counts as non-negative).
double CopySign(double a, double b);
// |a| when b >= 0, -|a| when b < 0.
int CopySign(int a, int b);

}  // namespace RK
