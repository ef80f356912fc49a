// The server's access policy as pure code: the address lists of NetworkAllow
// and NetworkControl, the per-source token bucket of NetworkRate on a clock
// the test sets, the gate that combines them, and the errors of malformed
// values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/access_policy.h"
#include "net/address_list.h"
#include "net/rate_limiter.h"

namespace {

// Packs the four octets with the first in the highest byte, so Ip(10, 1, 2, 3) is 0x0A010203. A
// prefix such as /8 therefore covers the top bits, and adding 1 gives the next address. The octets
// are not masked: each must stay within 0 to 255. They are unsigned so that shifting 128 or more
// by 24 does not run into a sign bit.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}
// Times are whole nanoseconds, so one token at ten a second takes kSecond / 10 and the tests can
// probe one nanosecond before it.
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kStart = 1000 * kSecond;  // any time above 0

TEST(AddressListTest, MatchesAddressesBlocksAndAnyone) {
  struct Case {
    const char* list;
    std::uint32_t address;
    bool in;
  } cases[] = {
      {"*", Ip(203, 0, 113, 9), true},
      {"127.0.0.1", Ip(127, 0, 0, 1), true},
      {"127.0.0.1", Ip(127, 0, 0, 2), false},
      {"10.0.0.0/8", Ip(10, 255, 1, 2), true},
      {"10.0.0.0/8", Ip(11, 0, 0, 0), false},
      {"192.168.1.7/24", Ip(192, 168, 1, 200), true},  // host bits ignored
      {"192.168.1.7/24", Ip(192, 168, 2, 7), false},
      {"0.0.0.0/0", Ip(1, 2, 3, 4), true},
      {"198.51.100.5/32", Ip(198, 51, 100, 5), true},
      {"198.51.100.5/32", Ip(198, 51, 100, 4), false},
      {"127.0.0.1, 10.1.0.0/16", Ip(10, 1, 9, 9), true},
      {"127.0.0.1 10.1.0.0/16,,", Ip(127, 0, 0, 1), true},
      {"127.0.0.1 10.1.0.0/16", Ip(10, 2, 0, 0), false},
      {"", Ip(127, 0, 0, 1), false},  // nobody
      {" , ", Ip(127, 0, 0, 1), false},
      {"10.0.0.1, *", Ip(8, 8, 8, 8), true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto list = AddressList::Parse(c.list, error);
    // Stops the test before a missing list is dereferenced. The two cases without entries must
    // pass here as well: a list of nobody is a valid value, not an error.
    ASSERT_TRUE(list) << c.list << ": " << error;
    EXPECT_EQ(list->Contains(c.address), c.in) << "'" << c.list << "' " << std::hex << c.address;
  }
}

TEST(AddressListTest, RefusesWhatIsNoAddressNamingTheEntry) {
  for (const char* bad : {"10.0.0.300", "10.0.0", "10.0.0.1.2", "10.0.0.1/33", "10.0.0.1/", "10.0.0.1/-1",
                          "localhost", "0x7f.0.0.1", "127.1", "1..2.3", "10.0.0.0/8/8", "-1.0.0.0",
                          "+1.0.0.0", "1.2.3.4x", "**", "1.2.3.0001", "::1", "1.2.3.4/8a", "010.0.0.1",
                          "127.0.0.01"}) {
    std::string error;
    // A valid entry stands in front, so one bad entry must refuse the whole list.
    const std::string text = std::string("127.0.0.1,") + bad;
    EXPECT_FALSE(AddressList::Parse(text, error)) << bad;
    EXPECT_NE(error.find(std::string("'") + bad + "'"), std::string::npos) << error;
  }
}

TEST(RateLimiterTest, ABurstThenTheRatePerSource) {
  RateLimiter limiter(10);  // burst 10, then one every 100 ms
  ASSERT_EQ(limiter.Burst(), 10u);
  const std::uint32_t a = Ip(10, 0, 0, 1);
  int admitted = 0;
  // The clock stands still here, so nothing refills: ten tokens are spent and the other 990
  // requests are refused.
  for (int i = 0; i < 1000; ++i) admitted += limiter.Admit(a, kStart) ? 1 : 0;
  EXPECT_EQ(admitted, 10);
  // The 990 refusals must not have put off the refill. The next token is still absent at
  // 99,999,999 ns, there at 100,000,000 ns, and gone again for a second request at that same
  // instant.
  EXPECT_FALSE(limiter.Admit(a, kStart + kSecond / 10 - 1));
  EXPECT_TRUE(limiter.Admit(a, kStart + kSecond / 10));
  EXPECT_FALSE(limiter.Admit(a, kStart + kSecond / 10));
  // A flood held for ten seconds, one request every millisecond: the rate.
  admitted = 0;
  // The last token was taken at 0.1 s, so up to 9 have been saved by the first request at 1 s. The
  // ten seconds add about 100, which is why the bounds below are the rate alone and the rate plus
  // one full burst.
  for (std::int64_t t = kStart + kSecond; t < kStart + 11 * kSecond; t += kSecond / 1000) {
    admitted += limiter.Admit(a, t) ? 1 : 0;
  }
  EXPECT_GE(admitted, 100);
  EXPECT_LE(admitted, 100 + 10);
  // Quiet for a second: the whole burst again, no more.
  admitted = 0;
  // The gap since the last request is just over two seconds, worth 20 tokens at this rate;
  // admitting 10 shows that saving stops at the burst.
  for (int i = 0; i < 50; ++i) admitted += limiter.Admit(a, kStart + 13 * kSecond) ? 1 : 0;
  EXPECT_EQ(admitted, 10);
}

TEST(RateLimiterTest, AFloodingSourceLeavesTheOthersTheirAnswers) {
  RateLimiter limiter(1);
  EXPECT_EQ(limiter.Burst(), RateLimiter::kMinBurst);
  const std::uint32_t flood = Ip(10, 0, 0, 1);
  const std::uint32_t other = Ip(10, 0, 0, 2);
  int flooded = 0;
  int answered = 0;
  // The other source asks once every two seconds, the flood a thousand times a second.
  for (std::int64_t t = kStart; t < kStart + 20 * kSecond; t += kSecond / 1000) {
    flooded += limiter.Admit(flood, t) ? 1 : 0;
    // The steps are whole milliseconds from kStart, so the remainder is exactly 0 at 0, 2, ... 18
    // s: ten requests, and all ten must be answered.
    if ((t - kStart) % (2 * kSecond) == 0) answered += limiter.Admit(other, t) ? 1 : 0;
  }
  EXPECT_EQ(answered, 10);
  // 20 seconds at one a second, with 4 more as room for the starting burst. The 4 is a literal and
  // does not follow kMinBurst.
  EXPECT_LE(flooded, 20 + 4);
  EXPECT_GE(flooded, 20);
}

TEST(RateLimiterTest, ForgedSourcesCostNoMemoryAndDoNotFreeAFlooder) {
  RateLimiter limiter(1);
  const std::uint32_t flood = Ip(192, 0, 2, 1);
  // Ten requests are enough to drain the bucket while the burst is at most ten; the next line
  // checks that it is empty.
  for (int i = 0; i < 10; ++i) limiter.Admit(flood, kStart);
  ASSERT_FALSE(limiter.Admit(flood, kStart));
  // Many more sources than slots, each within its burst.
  int fresh = 0;
  for (std::uint32_t i = 0; i < 4 * RateLimiter::kSlots; ++i) {
    // Consecutive addresses, one request from each. A single refusal would mean that a new source
    // had inherited a bucket drained by another.
    fresh += limiter.Admit(Ip(198, 18, 0, 0) + i, kStart + 1) ? 1 : 0;
  }
  EXPECT_EQ(fresh, static_cast<int>(4 * RateLimiter::kSlots)) << "each new source has its burst";
  static_assert(sizeof(RateLimiter) < 128 * 1024, "a fixed table");
  // Held to one a second: the flooder's slot may have gone, but nothing admits
  // more than its burst at one instant.
  int admitted = 0;
  // Two nanoseconds refill practically nothing. None admitted is right if the flooder kept its
  // slot, a full burst if it lost it, so there is an upper bound but no lower one.
  for (int i = 0; i < 100; ++i) admitted += limiter.Admit(flood, kStart + 2) ? 1 : 0;
  EXPECT_LE(admitted, static_cast<int>(limiter.Burst()));
}

// Takes the texts in the order bind, allow, control, rate. A failed parse is reported but does not
// stop the test, which goes on with the default policy.
AccessPolicy Policy(const AccessPolicyTexts& texts) {
  std::vector<std::string> errors;
  auto policy = ParseAccessPolicy(texts, errors);
  EXPECT_TRUE(policy) << (errors.empty() ? "" : errors[0]);
  return policy.value_or(AccessPolicy{});
}

TEST(RequestGateTest, ReadsNeedAllowAndControlsNeedBoth) {
  RequestGate gate(Policy({"", "127.0.0.0/8", "127.0.0.1", "0"}));
  const std::uint32_t local = Ip(127, 0, 0, 1);
  const std::uint32_t second = Ip(127, 0, 0, 2);
  const std::uint32_t outside = Ip(192, 0, 2, 1);
  // Request numbers 0 and 1 are reads, 2 to 5 controls. The rate text "0" sets no limit, so the
  // repeated calls at one instant are judged by the lists alone.
  for (signed char read : {0, 1}) {
    EXPECT_TRUE(gate.Admit(read, local, kStart));
    EXPECT_TRUE(gate.Admit(read, second, kStart));
    EXPECT_FALSE(gate.Admit(read, outside, kStart));
  }
  for (signed char control : {2, 3, 4, 5}) {
    EXPECT_TRUE(gate.Admit(control, local, kStart));
    EXPECT_FALSE(gate.Admit(control, second, kStart));
    EXPECT_FALSE(gate.Admit(control, outside, kStart));
  }
  // NetworkControl alone does not let a source in that NetworkAllow keeps out.
  RequestGate narrow(Policy({"", "127.0.0.1", "*", "0"}));
  EXPECT_FALSE(narrow.Admit(3, second, kStart));
  EXPECT_TRUE(narrow.Admit(3, local, kStart));
}

TEST(RequestGateTest, OnlyListedRequestsCountAgainstTheRate) {
  RequestGate gate(Policy({"", "127.0.0.1", "127.0.0.1", "1"}));
  const std::uint32_t outside = Ip(192, 0, 2, 1);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(gate.Admit(1, outside, kStart));
  int admitted = 0;
  // Alternates a read and a control from one source. Together they get one burst, so both kinds
  // draw on the same bucket.
  for (int i = 0; i < 100; ++i) admitted += gate.Admit(i % 2 == 0 ? 0 : 3, Ip(127, 0, 0, 1), kStart) ? 1 : 0;
  EXPECT_EQ(admitted, static_cast<int>(RateLimiter::kMinBurst));
}

TEST(RequestGateTest, TheDefaultsAnswerEveryone) {
  RequestGate gate(Policy({"", "*", "*", "0"}));
  // Cycles through all six request numbers from one source; with rate 0 even 10000 in a row must
  // pass.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(gate.Admit(static_cast<signed char>(i % 6), Ip(203, 0, 113, 1)));
  const AccessPolicy defaults;
  EXPECT_EQ(defaults.bindAddress, 0u);
  EXPECT_TRUE(defaults.allow.IsAnyone());
  EXPECT_TRUE(defaults.control.IsAnyone());
  EXPECT_EQ(defaults.rate, 0u);
}

TEST(ParseAccessPolicyTest, ReadsTheFourValues) {
  const AccessPolicy p = Policy({"127.0.0.2", "10.0.0.0/8", "", "25"});
  EXPECT_EQ(p.bindAddress, Ip(127, 0, 0, 2));
  EXPECT_TRUE(p.allow.Contains(Ip(10, 1, 2, 3)));
  EXPECT_FALSE(p.control.Contains(Ip(10, 1, 2, 3)));  // empty: nobody
  EXPECT_EQ(p.rate, 25u);
}

TEST(ParseAccessPolicyTest, MalformedValuesAreErrorsThatNameTheKey) {
  struct Case {
    AccessPolicyTexts texts;
    std::vector<std::string> starts;  // each error line begins so
  } cases[] = {
      {{"localhost", "*", "*", "0"}, {"NetworkBind=localhost: "}},
      {{"0.0.0.0:10005", "*", "*", "0"}, {"NetworkBind=0.0.0.0:10005: "}},
      {{"", "10.0.0.1/40", "*", "0"}, {"NetworkAllow=10.0.0.1/40: '10.0.0.1/40'"}},
      {{"", "*", "any", "0"}, {"NetworkControl=any: 'any'"}},
      {{"", "*", "*", ""}, {"NetworkRate=: "}},
      {{"", "*", "*", "-1"}, {"NetworkRate=-1: "}},
      {{"", "*", "*", "10/s"}, {"NetworkRate=10/s: "}},
      {{"", "*", "*", "1000001"}, {"NetworkRate=1000001: "}},
      {{"", "*", "*", "0x10"}, {"NetworkRate=0x10: "}},
      // Leading zeros, refused in the prefix and the rate as in the octets.
      {{"", "127.0.0.1/08", "*", "0"}, {"NetworkAllow=127.0.0.1/08: '127.0.0.1/08'"}},
      {{"", "*", "*", "010"}, {"NetworkRate=010: "}},
      {{"1.2.3", "x", "y", "z"},
       {"NetworkBind=1.2.3: ", "NetworkAllow=x: ", "NetworkControl=y: ", "NetworkRate=z: "}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseAccessPolicy(c.texts, errors)) << c.starts[0];
    // The counts must agree before the loop indexes both vectors. The last case has four bad
    // values and expects four errors in field order, so parsing must not stop at the first.
    ASSERT_EQ(errors.size(), c.starts.size()) << c.starts[0];
    for (std::size_t i = 0; i < errors.size(); ++i) {
      // rfind with position 0 can match only at the start, which makes this a prefix test; the
      // wording after the prefix is left open.
      EXPECT_EQ(errors[i].rfind(c.starts[i], 0), 0u) << errors[i];
    }
  }
}

}  // namespace
