/*
 * Produces made-up customers from fixed name, street, town and note lists, driven by a seeded
 * splitmix-style generator. DemoRandom::Next advances one 64-bit state, and Between maps each
 * output to an inclusive range. Pick selects list entries through Between. NextCustomer consumes
 * draws in a fixed order, one statement at a time, so a seed always yields the same sequence of
 * customers. Adding, removing or reordering any draw changes every later customer, and with them
 * the demo table's bytes.
 */
#include "demo_people.h"

#include <array>
#include <cstdio>

namespace demo {

namespace {

// Each entry must fit FIRST's 20 characters, or the table writer throws.
constexpr std::array kFirstNames = {
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David", "Elizabeth",
    "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas", "Sarah", "Charles", "Karen",
    "Christopher", "Lisa", "Daniel", "Nancy", "Matthew", "Betty", "Anthony", "Margaret", "Mark", "Sandra",
    "Donald", "Ashley", "Steven", "Kimberly", "Paul", "Emily", "Andrew", "Donna", "Joshua", "Michelle",
    "Kenneth", "Carol", "Kevin", "Amanda", "Brian", "Dorothy", "George", "Melissa", "Timothy", "Deborah",
    "Ronald", "Stephanie", "Edward", "Rebecca", "Jason", "Sharon", "Jeffrey", "Laura", "Ryan", "Cynthia",
    "Jacob", "Kathleen", "Gary", "Amy", "Nicholas", "Angela", "Eric", "Shirley", "Jonathan", "Anna",
    "Stephen", "Brenda", "Larry", "Pamela", "Justin", "Emma", "Scott", "Nicole", "Brandon", "Helen",
    "Benjamin", "Samantha", "Samuel", "Katherine", "Gregory", "Christine", "Frank", "Debra", "Alexander", "Rachel",
};

// Few enough that most last names repeat across a thousand customers.
constexpr std::array kLastNames = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez", "Martinez",
    "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
    "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson",
    "Walker", "Young", "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores",
    "Green", "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell", "Carter", "Roberts",
    "Gomez", "Phillips", "Evans", "Turner", "Diaz", "Parker", "Cruz", "Edwards", "Collins", "Reyes",
    "Stewart", "Morris", "Morales", "Murphy", "Cook", "Rogers", "Gutierrez", "Ortiz", "Morgan", "Cooper",
    "Peterson", "Bailey", "Reed", "Kelly", "Howard", "Ramos", "Kim", "Cox", "Ward", "Richardson",
    "Watson", "Brooks", "Chavez", "Wood", "James", "Bennett", "Gray", "Mendoza", "Ruiz", "Hughes",
    "Price", "Alvarez", "Castillo", "Sanders", "Patel", "Myers", "Long", "Ross", "Foster", "Jimenez",
    "O'Brien", "McDonald", "Van Dyke", "De la Cruz", "St. John",
};

// A street is a house number of up to four digits, a name and a kind. The longest, "9899
// Washington Blvd.", is 21 characters and fits STREET's 30.
constexpr std::array kStreetNames = {
    "Main", "Oak", "Pine", "Maple", "Cedar", "Elm", "Washington", "Lake", "Hill", "Park",
    "Walnut", "Sunset", "Lincoln", "Jackson", "Church", "River", "Highland", "Willow", "Spring", "Meadow",
    "Ridge", "Forest", "Jefferson", "Madison", "Franklin", "Chestnut", "Cherry", "Center", "Mill", "Valley",
};

constexpr std::array kStreetKinds = {"St.", "Ave.", "Rd.", "Blvd.", "Lane", "Drive", "Court", "Way", "Place"};

// zipBase is printed with %03d, so a base of 21 becomes "021". With area 7 that gives "02107".
struct Town {
  const char* city;
  const char* state;
  int zipBase;  // first three digits of the town's ZIP codes
};

constexpr std::array kTowns = {
    Town{"New York", "NY", 100},      Town{"Los Angeles", "CA", 900},  Town{"Chicago", "IL", 606},
    Town{"Houston", "TX", 770},       Town{"Phoenix", "AZ", 850},      Town{"Philadelphia", "PA", 191},
    Town{"San Antonio", "TX", 782},   Town{"San Diego", "CA", 921},    Town{"Dallas", "TX", 752},
    Town{"San Jose", "CA", 951},      Town{"Austin", "TX", 787},       Town{"Jacksonville", "FL", 322},
    Town{"Columbus", "OH", 432},      Town{"Charlotte", "NC", 282},    Town{"Indianapolis", "IN", 462},
    Town{"Seattle", "WA", 981},       Town{"Denver", "CO", 802},       Town{"Boston", "MA", 21},
    Town{"Nashville", "TN", 372},     Town{"Portland", "OR", 972},     Town{"Las Vegas", "NV", 891},
    Town{"Detroit", "MI", 482},       Town{"Memphis", "TN", 381},      Town{"Louisville", "KY", 402},
    Town{"Baltimore", "MD", 212},     Town{"Milwaukee", "WI", 532},    Town{"Albuquerque", "NM", 871},
    Town{"Tucson", "AZ", 857},        Town{"Fresno", "CA", 937},       Town{"Sacramento", "CA", 958},
    Town{"Kansas City", "MO", 641},   Town{"Atlanta", "GA", 303},      Town{"Omaha", "NE", 681},
    Town{"Raleigh", "NC", 276},       Town{"Miami", "FL", 331},        Town{"Minneapolis", "MN", 554},
    Town{"Tulsa", "OK", 741},         Town{"Cleveland", "OH", 441},    Town{"New Orleans", "LA", 701},
    Town{"Salt Lake City", "UT", 841},
};

// Notes must fit NOTES's 50 characters. The longest here is 33.
constexpr std::array kNotes = {
    "Prefers contact by phone", "Pays on time", "Asked for a catalogue", "Key account",
    "Moved recently, check the address", "Likes the spring offers", "Referred by a friend",
    "Call before delivery", "Second account at the branch office", "Ask about the service contract",
};

// Each pick is one Between draw over the whole list, so the list must not be empty.
template <typename List>
const char* Pick(DemoRandom& random, const List& list) {
  return list[static_cast<std::size_t>(random.Between(0, static_cast<int>(list.size()) - 1))];
}

}  // namespace

std::uint64_t DemoRandom::Next() {
  // Each call advances the state by a fixed increment and mixes the result, so the same seed
  // always replays the same outputs.
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int DemoRandom::Between(int low, int high) {
  // The span is inclusive, which requires low <= high. For example, Between(21, 68) has span 48
  // and returns 21 + Next() % 48.
  const auto span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<int>(Next() % span);
}

Customer NextCustomer(DemoRandom& random) {
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  Customer c;
  // FIRST uses one draw. The next line uses a second draw only when LAST is not blank, so a blank
  // last name shifts every later draw.
  c.first = Pick(random, kFirstNames);
  // About one customer in seventy has no last name on file.
  c.last = random.Between(1, 70) == 1 ? std::string() : std::string(Pick(random, kLastNames));
  // One draw per statement: the order of evaluation inside an expression is
  // unspecified, and the table must not depend on the compiler.
  const int houseNumber = random.Between(1, 9899);
  const char* streetName = Pick(random, kStreetNames);
  const char* streetKind = Pick(random, kStreetKinds);
  c.street = std::to_string(houseNumber) + " " + streetName + " " + streetKind;
  // Indexed directly rather than through Pick, because Pick returns a single string and the town's
  // state and zipBase are needed too.
  const Town& town = kTowns[static_cast<std::size_t>(random.Between(0, static_cast<int>(kTowns.size()) - 1))];
  c.city = town.city;
  c.state = town.state;
  char zip[16];
  // plusFour and area are drawn before the extension, and the extension is drawn only for
  // plus-four codes. That form has 5 + 1 + 4 = 10 characters, exactly ZIP's width, for example
  // "10042-0815".
  const bool plusFour = random.Between(1, 4) == 1;
  const int area = random.Between(1, 99);
  if (plusFour) {
    const int extension = random.Between(1, 9999);
    std::snprintf(zip, sizeof zip, "%03d%02d-%04d", town.zipBase, area, extension);
  } else {
    std::snprintf(zip, sizeof zip, "%03d%02d", town.zipBase, area);
  }
  c.zip = zip;
  // 21 to 68 always fits AGE's two digits.
  c.age = random.Between(21, 68);
  c.married = random.Between(1, 100) <= 55;
  c.hireYear = random.Between(1985, 2024);
  c.hireMonth = random.Between(1, 12);
  // Uses the Gregorian rule, so within 1985 to 2024 the year 2000 counts as leap.
  const bool leap = (c.hireYear % 4 == 0 && c.hireYear % 100 != 0) || c.hireYear % 400 == 0;
  // A February in a leap year such as 1988 gets 29 days, so the day draw never exceeds the month's
  // length.
  const int days = kDaysInMonth[c.hireMonth - 1] + (c.hireMonth == 2 && leap ? 1 : 0);
  c.hireDay = random.Between(1, days);
  // Gives multiples of 100 from 18000 to 160000, at most six digits for SALARY.
  c.salary = random.Between(180, 1600) * 100;
  // About one customer in five gets a note, and a second draw happens only in that case.
  c.notes = random.Between(1, 5) == 1 ? std::string(Pick(random, kNotes)) : std::string();
  return c;
}

}  // namespace demo
