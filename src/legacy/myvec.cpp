/*
 * Holds a heap array of doubles with its count and computes on it element by element. Each object
 * owns its array alone: constructors allocate, copying duplicates the elements, SetValue swaps in
 * a new array and the destructor frees the last one. The compound operators do the arithmetic, and
 * the member binary operators apply them to a copy. Loops over two vectors take their length from
 * the left one, so the right one must hold at least as many elements.
 */
#include "legacy/myvec.hpp"

#include <cmath>
#include <limits>

namespace {

// A count of zero or less gives a zero-length array, whose pointer delete[] still accepts.
double* allocate(int n) { return new double[n > 0 ? n : 0]; }

}  // namespace

MyVec::MyVec(int n) : data_(allocate(n)), size_(n) {
  for (int i = 0; i < size_; ++i) data_[i] = 0.0;
}

// The count is taken from other, not from size_: data_ is declared first, so it is initialised
// before size_ has a value.
MyVec::MyVec(const MyVec& other) : data_(allocate(other.size_)), size_(other.size_) {
  for (int i = 0; i < size_; ++i) data_[i] = other.data_[i];
}

MyVec::MyVec(const double& a, const double& b, const double& c) : data_(allocate(3)), size_(3) {
  data_[0] = a;
  data_[1] = b;
  data_[2] = c;
}

MyVec::MyVec(const double& a, const double& b, const double& c, const double& d, const double& e, const double& f)
    : data_(allocate(6)), size_(6) {
  data_[0] = a;
  data_[1] = b;
  data_[2] = c;
  data_[3] = d;
  data_[4] = e;
  data_[5] = f;
}

MyVec::MyVec(const double& a, const double& b, const double& c, const double& d, const double& e, const double& f,
             const double& g)
    : data_(allocate(7)), size_(7) {
  data_[0] = a;
  data_[1] = b;
  data_[2] = c;
  data_[3] = d;
  data_[4] = e;
  data_[5] = f;
  data_[6] = g;
}

MyVec::~MyVec() { delete[] data_; }

void MyVec::SetValue(int n, const double* src) {
  // Copying before the old array is freed lets src point into this vector, and an allocation that
  // throws leaves the vector unchanged.
  double* fresh = allocate(n);
  for (int i = 0; i < n; ++i) fresh[i] = src[i];
  delete[] data_;
  data_ = fresh;
  size_ = n;
}

// dst must have room for GetSize() values, whatever count the caller passes.
void MyVec::GetValue(int, double* dst) const {
  for (int i = 0; i < size_; ++i) dst[i] = data_[i];
}

MyVec& MyVec::operator=(const MyVec& other) {
  if (this == &other) return *this;
  SetValue(other.size_, other.data_);
  return *this;
}

// Compares exactly, without a tolerance: a NaN element makes a vector unequal even to itself,
// while 0.0 equals -0.0.
bool MyVec::operator==(const MyVec& other) const {
  for (int i = 0; i < size_; ++i)
    if (!(data_[i] == other.data_[i])) return false;
  return true;
}

bool MyVec::operator!=(const MyVec& other) const { return !(*this == other); }

MyVec MyVec::operator+() const { return MyVec(*this); }

MyVec MyVec::operator-() const {
  MyVec r(*this);
  for (int i = 0; i < size_; ++i) r.data_[i] = -data_[i];
  return r;
}

MyVec& MyVec::operator+=(const MyVec& b) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] + b.data_[i];
  return *this;
}
MyVec& MyVec::operator+=(const double& s) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] + s;
  return *this;
}
MyVec& MyVec::operator-=(const MyVec& b) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] - b.data_[i];
  return *this;
}
MyVec& MyVec::operator-=(const double& s) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] - s;
  return *this;
}
MyVec& MyVec::operator*=(const MyVec& b) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] * b.data_[i];
  return *this;
}
MyVec& MyVec::operator*=(const double& s) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] * s;
  return *this;
}
MyVec& MyVec::operator/=(const MyVec& b) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] / b.data_[i];
  return *this;
}
MyVec& MyVec::operator/=(const double& s) {
  for (int i = 0; i < size_; ++i) data_[i] = data_[i] / s;
  return *this;
}

// Here and below, the compound operator works on a temporary copy and returns a reference to it;
// returning by value copies the result out before the temporary is destroyed, and both operands
// stay as they were.
MyVec MyVec::operator+(const MyVec& b) const { return MyVec(*this) += b; }
MyVec MyVec::operator+(const double& s) const { return MyVec(*this) += s; }
MyVec MyVec::operator-(const MyVec& b) const { return MyVec(*this) -= b; }
MyVec MyVec::operator-(const double& s) const { return MyVec(*this) -= s; }
MyVec MyVec::operator*(const MyVec& b) const { return MyVec(*this) *= b; }
MyVec MyVec::operator*(const double& s) const { return MyVec(*this) *= s; }
MyVec MyVec::operator/(const MyVec& b) const { return MyVec(*this) /= b; }
MyVec MyVec::operator/(const double& s) const { return MyVec(*this) /= s; }

MyVec operator+(const double& s, const MyVec& a) {
  MyVec r(a);
  // The copy only supplies the size; its elements are all overwritten through the public
  // operator[], as this function is not a member.
  for (int i = 0; i < r.GetSize(); ++i) r[i] = s + a[i];
  return r;
}
MyVec operator-(const double& s, const MyVec& a) {
  MyVec r(a);
  // The scalar is the left operand, so order matters: 10 - {1, 2} gives {9, 8}.
  for (int i = 0; i < r.GetSize(); ++i) r[i] = s - a[i];
  return r;
}
MyVec operator*(const double& s, const MyVec& a) {
  MyVec r(a);
  for (int i = 0; i < r.GetSize(); ++i) r[i] = s * a[i];
  return r;
}
MyVec operator/(const double& s, const MyVec& a) {
  MyVec r(a);
  for (int i = 0; i < r.GetSize(); ++i) r[i] = s / a[i];
  return r;
}

double MyVec::Dot(const MyVec& b) const {
  double sum = 0.0;
  for (int i = 0; i < size_; ++i) sum = sum + data_[i] * b.data_[i];
  return sum;
}

MyVec MyVec::Cross(const MyVec& b) const {
  const double* a = data_;
  const double* c = b.data_;
  // Always yields three elements, and both operands need at least three: {1, 0, 0} with {0, 1, 0}
  // gives {0, 0, 1}.
  return MyVec(a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]);
}

MyVec MyVec::Absol() const {
  MyVec r(*this);
  for (int i = 0; i < size_; ++i) r.data_[i] = data_[i] < 0.0 ? -data_[i] : data_[i];
  return r;
}

double MyVec::Norm1() const {
  double sum = 0.0;
  for (int i = 0; i < size_; ++i) sum = sum + std::fabs(data_[i]);
  return sum;
}

// For {3, 4} the squares add up to 25 and the result is 5; an empty vector gives 0.
double MyVec::Norm2() const {
  double sum = 0.0;
  for (int i = 0; i < size_; ++i) sum = sum + data_[i] * data_[i];
  return std::sqrt(sum);
}

double MyVec::NormInf() const {
  if (size_ < 1) return std::numeric_limits<double>::quiet_NaN();
  double m = std::fabs(data_[0]);
  // A comparison with NaN is false, so a NaN in element 0 stays the result, while one further on
  // is passed over: {5, NaN} gives 5. Max and Min behave alike.
  for (int i = 1; i < size_; ++i)
    if (std::fabs(data_[i]) > m) m = std::fabs(data_[i]);
  return m;
}

double MyVec::Max() const {
  if (size_ < 1) return std::numeric_limits<double>::quiet_NaN();
  double m = data_[0];
  for (int i = 1; i < size_; ++i)
    if (data_[i] > m) m = data_[i];
  return m;
}

double MyVec::Min() const {
  if (size_ < 1) return std::numeric_limits<double>::quiet_NaN();
  double m = data_[0];
  for (int i = 1; i < size_; ++i)
    if (data_[i] < m) m = data_[i];
  return m;
}

std::istream& operator>>(std::istream& in, MyVec& v) {
  // The vector's size must be set beforehand. Once a read has failed, the remaining elements keep
  // their old values, so the caller has to test the stream.
  for (int i = 0; i < v.GetSize(); ++i) in >> v[i];
  return in;
}

std::ostream& operator<<(std::ostream& out, MyVec& v) {
  // The precision is the stream's own, six significant digits unless the caller has changed it.
  for (int i = 0; i < v.GetSize(); ++i) out << v[i] << std::endl;
  return out;
}
