#pragma once
// A small dynamically sized vector of doubles with element-wise arithmetic,
// products, norms and stream input and output. Kept with the entry points: the
// verification does not use it.

#include <istream>
#include <ostream>

class MyVec {
 public:
  explicit MyVec(int n);
  MyVec(const MyVec& other);
  MyVec(const double& a, const double& b, const double& c);
  MyVec(const double& a, const double& b, const double& c, const double& d, const double& e, const double& f);
  MyVec(const double& a, const double& b, const double& c, const double& d, const double& e, const double& f,
        const double& g);
  ~MyVec();

  int GetSize() const { return size_; }
  // Replaces the elements with n values copied from src.
  void SetValue(int n, const double* src);
  // Copies every element to dst; the first parameter is not used.
  void GetValue(int unused, double* dst) const;

  // 0-based element access, no bounds test.
  double& operator[](int i) { return data_[i]; }
  const double& operator[](int i) const { return data_[i]; }
  // 1-based element access, no bounds test.
  double& operator()(int i) { return data_[i - 1]; }
  const double& operator()(int i) const { return data_[i - 1]; }

  MyVec& operator=(const MyVec& other);
  // Element-wise over this vector's count (sizes are not compared).
  bool operator==(const MyVec& other) const;
  bool operator!=(const MyVec& other) const;

  MyVec operator+() const;
  MyVec operator-() const;

  MyVec& operator+=(const MyVec& b);
  MyVec& operator+=(const double& s);
  MyVec& operator-=(const MyVec& b);
  MyVec& operator-=(const double& s);
  MyVec& operator*=(const MyVec& b);
  MyVec& operator*=(const double& s);
  MyVec& operator/=(const MyVec& b);
  MyVec& operator/=(const double& s);

  MyVec operator+(const MyVec& b) const;
  MyVec operator+(const double& s) const;
  MyVec operator-(const MyVec& b) const;
  MyVec operator-(const double& s) const;
  MyVec operator*(const MyVec& b) const;
  MyVec operator*(const double& s) const;
  MyVec operator/(const MyVec& b) const;
  MyVec operator/(const double& s) const;

  double Dot(const MyVec& b) const;
  // Reads elements 0 to 2 of both vectors.
  MyVec Cross(const MyVec& b) const;
  MyVec Absol() const;
  double Norm1() const;
  double Norm2() const;
  // NormInf, Max and Min of an empty vector give NaN.
  double NormInf() const;
  double Max() const;
  double Min() const;

 private:
  double* data_;
  int size_;
};

MyVec operator+(const double& s, const MyVec& a);
MyVec operator-(const double& s, const MyVec& a);
MyVec operator*(const double& s, const MyVec& a);
MyVec operator/(const double& s, const MyVec& a);

// Reads GetSize() doubles into the elements in order.
std::istream& operator>>(std::istream& in, MyVec& v);
// Writes each element on its own line (default format), flushing after each.
std::ostream& operator<<(std::ostream& out, MyVec& v);
