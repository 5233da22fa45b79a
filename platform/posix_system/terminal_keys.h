// Keys from a character terminal: the bytes it sends, decoded into characters and the few
// editing and movement keys the windows use.
#pragma once

#include <string>
#include <vector>

namespace dmx::posix_system {

enum class KeyCode {
  kCharacter,  // Key::character holds one UTF-8 character
  kEnter,
  kTab,
  kBackTab,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kClearText,  // Ctrl-U
};

struct Key {
  KeyCode code = KeyCode::kCharacter;
  std::string character;

  bool operator==(const Key&) const = default;
};

// Decodes a byte stream; a sequence split over several reads is kept until it is complete.
// Control bytes and escape sequences the windows do not use are dropped, as are invalid UTF-8
// bytes.
class KeyDecoder {
 public:
  void Feed(char byte, std::vector<Key>& keys);

 private:
  enum class State { kGround, kEscape, kControlSequence, kFunctionKey, kCharacter };

  void Ground(unsigned char byte, std::vector<Key>& keys);
  void EndControlSequence(unsigned char final, std::vector<Key>& keys);

  State state_ = State::kGround;
  std::string pending_;      // a character's bytes, or a control sequence's parameters
  std::size_t missing_ = 0;  // continuation bytes the character still needs
  bool afterCarriageReturn_ = false;
};

}  // namespace dmx::posix_system
