// The answer a name server gives to a query, built by hand for the tests' own name servers on
// both systems: the query's question, with one IPv4 address when it asks for one, else none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dmx::test {

// Empty when `query` holds no question. `ipv4` in network order, as on the wire.
inline std::vector<std::uint8_t> NameServerAnswer(const std::vector<std::uint8_t>& query,
                                                  const std::array<std::uint8_t, 4>& ipv4) {
  constexpr std::size_t kHeader = 12;
  constexpr int kTypeA = 1;
  std::size_t at = kHeader;
  while (at < query.size() && query[at] != 0) at += 1u + query[at];
  if (at + 5 > query.size()) return {};
  const std::size_t end = at + 5;  // the name's last byte, its type and class
  const bool wantsIpv4 = (query[at + 1] << 8 | query[at + 2]) == kTypeA;
  std::vector<std::uint8_t> answer(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(end));
  answer[2] = 0x81;  // a response to a recursive query
  answer[3] = 0x80;  // recursion available, no error
  answer[4] = 0;     // one question, one answer or none, nothing else
  answer[5] = 1;
  answer[6] = 0;
  answer[7] = wantsIpv4 ? 1 : 0;
  answer[8] = answer[9] = answer[10] = answer[11] = 0;
  if (wantsIpv4) {
    // The question's name (by its offset), type A, class IN, one minute, four bytes.
    const std::uint8_t record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
    answer.insert(answer.end(), std::begin(record), std::end(record));
    answer.insert(answer.end(), ipv4.begin(), ipv4.end());
  }
  return answer;
}

}  // namespace dmx::test
