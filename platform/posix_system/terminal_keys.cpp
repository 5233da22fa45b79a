#include "platform/posix_system/terminal_keys.h"

#include <glib.h>

namespace dmx::posix_system {
namespace {

constexpr unsigned char kEscape = 0x1B;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The arrow, Home and End keys after ESC [ or ESC O.
bool MovementKey(unsigned char final, KeyCode& code) {
  switch (final) {
    case 'A':
      code = KeyCode::kUp;
      return true;
    case 'B':
      code = KeyCode::kDown;
      return true;
    case 'C':
      code = KeyCode::kRight;
      return true;
    case 'D':
      code = KeyCode::kLeft;
      return true;
    case 'H':
      code = KeyCode::kHome;
      return true;
    case 'F':
      code = KeyCode::kEnd;
      return true;
    default:
      return false;
  }
}

}  // namespace

void KeyDecoder::Feed(char c, std::vector<Key>& keys) {
  auto byte = static_cast<unsigned char>(c);
  switch (state_) {
    case State::kGround:
      Ground(byte, keys);
      return;
    // A second Escape keeps this state, so ESC ESC [ A still gives Up.
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kControlSequence;
        pending_.clear();
      } else if (byte == 'O') {
        state_ = State::kFunctionKey;
      } else if (byte != kEscape) {
        // A lone Escape means nothing here; the byte after it counts on its own.
        state_ = State::kGround;
        Ground(byte, keys);
      }
      return;
    case State::kControlSequence:
      // Parameters are collected until a final byte from 0x40 to 0x7E arrives: ESC [ 3 ~ leaves
      // "3" in pending_ and ends with '~'. Anything else, such as a line feed, abandons the
      // sequence.
      if (byte >= 0x20 && byte <= 0x3F) {
        pending_.push_back(static_cast<char>(byte));
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        EndControlSequence(byte, keys);
      } else {
        state_ = State::kGround;
        Ground(byte, keys);
      }
      return;
    case State::kFunctionKey: {
      // Exactly one byte follows ESC O; if it is no movement key, it is swallowed with the rest.
      state_ = State::kGround;
      KeyCode code{};
      if (MovementKey(byte, code)) keys.push_back({code, {}});
      return;
    }
    case State::kCharacter:
      if (!IsContinuation(byte)) {
        // The character broke off: drop what there was of it.
        state_ = State::kGround;
        Ground(byte, keys);
        return;
      }
      pending_.push_back(static_cast<char>(byte));
      // The bytes E2 82 AC of "€" start with missing_ at 2; 82 lowers it to 1 and AC to 0, which
      // emits the key.
      if (--missing_ == 0) {
        state_ = State::kGround;
        // Overlong forms and surrogates are as invalid as stray bytes.
        if (g_utf8_validate(pending_.data(), static_cast<gssize>(pending_.size()), nullptr)) {
          keys.push_back({KeyCode::kCharacter, pending_});
        }
      }
      return;
  }
}

void KeyDecoder::Ground(unsigned char byte, std::vector<Key>& keys) {
  bool afterCarriageReturn = afterCarriageReturn_;
  // Cleared by any byte that gets here, so only a line feed directly after the carriage return is
  // skipped; two line feeds are two Enters.
  afterCarriageReturn_ = false;
  if (byte == '\r') {
    afterCarriageReturn_ = true;
    keys.push_back({KeyCode::kEnter, {}});
  } else if (byte == '\n') {
    // CR LF is one Enter.
    if (!afterCarriageReturn) keys.push_back({KeyCode::kEnter, {}});
  } else if (byte == '\t') {
    keys.push_back({KeyCode::kTab, {}});
  } else if (byte == 0x7F || byte == 0x08) {
    keys.push_back({KeyCode::kBackspace, {}});
  } else if (byte == 0x15) {
    keys.push_back({KeyCode::kClearText, {}});
  } else if (byte == kEscape) {
    state_ = State::kEscape;
  } else if (byte >= 0x20 && byte < 0x7F) {
    keys.push_back({KeyCode::kCharacter, std::string(1, static_cast<char>(byte))});
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // Bytes outside C2 to F4 cannot start a valid character and fall through without a key.
    state_ = State::kCharacter;
    pending_.assign(1, static_cast<char>(byte));
    missing_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  }
}

void KeyDecoder::EndControlSequence(unsigned char final, std::vector<Key>& keys) {
  KeyCode code{};
  if (final == 'Z') {
    keys.push_back({KeyCode::kBackTab, {}});
  } else if (final == '~') {
    // ESC [ n ~, perhaps with modifiers after a semicolon.
    std::string number = pending_.substr(0, pending_.find(';'));
    if (number == "1" || number == "7") keys.push_back({KeyCode::kHome, {}});
    if (number == "4" || number == "8") keys.push_back({KeyCode::kEnd, {}});
    // ESC [ 3 ; 5 ~ reduces to "3" and so acts as plain Delete.
    if (number == "3") keys.push_back({KeyCode::kDelete, {}});
  } else if (MovementKey(final, code)) {
    // Parameters are ignored here: ESC [ 1 ; 5 C is simply Right.
    keys.push_back({code, {}});
  }
}

}  // namespace dmx::posix_system
