// CRC-32 as zlib and the PNG and Zip formats compute it (reflected,
// polynomial 0xEDB88320, starting from and ending with all bits flipped).
#pragma once

#include <cstdint>
#include <string_view>

std::uint32_t Crc32(std::string_view bytes);
