// Made-up but realistic customers for the demo table, drawn from fixed lists
// with a reproducible random source.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

struct Customer {
  std::string first;
  std::string last;  // blank for a few customers
  std::string street;
  std::string city;
  std::string state;
  std::string zip;
  int hireYear;
  int hireMonth;
  int hireDay;
  bool married;
  int age;
  int salary;
  std::string notes;
};

// A reproducible random source (splitmix64); unlike std distributions it gives
// the same numbers with every standard library.
class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [low, high].
  int Between(int low, int high);

 private:
  std::uint64_t state_;
};

Customer NextCustomer(DemoRandom& random);

}  // namespace demo
