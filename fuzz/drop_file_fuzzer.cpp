// The drop file the board writes, in each layout the door reads: after the
// key stream, one byte picks the file's name (and with it the layout), the
// rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_session.h"

namespace {
const char* const kNames[] = {"CHAIN.TXT", "DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "door.sys"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto board = BoardFiles();
  const SplitInput input = SplitKeys(data, size);
  if (input.rest.empty()) return 0;
  const std::string name = kNames[static_cast<unsigned char>(input.rest[0]) % 5];
  auto files = board;
  files.erase(kChainName);
  files[name] = input.rest.substr(1);
  RunSession(files, input.keys, name, SessionTarget::kFile);
  return 0;
}
