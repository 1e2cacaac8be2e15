// Files handed to the mailer through its BinkleyTerm-style outbound: the
// flow file "NNNNnnnn.flo" (the addressee's net and node, four hex digits
// each) in the outbound folder of the addressee's zone lists the files to
// send, one path a line; "^" before a path has the mailer delete the file
// once it is sent. While the mailer works on a node it holds the node's
// "NNNNnnnn.bsy"; whoever changes the flow file creates that file
// exclusively first and removes it after, so neither sees the other's
// half-done work.
#pragma once

#include <string>

#include "members/league_settings.h"

// "00010065" for net 1, node 101.
std::string FlowBaseName(const FtnAddress& address);
// The outbound folder of the addressee's zone: the configured one for our
// own zone, with ".ZZZ" (three hex digits) after it for any other.
std::string ZoneOutbound(const std::string& outbound, std::uint16_t own_zone,
                         const FtnAddress& address);

// True when the line names `path` (with or without a "^", "#" or "~" before it).
bool FlowLineNames(std::string_view line, std::string_view path);

enum class AttachResult { kAttached, kListedAlready, kBusy };

// Lists `path` (absolute) in the addressee's flow file with "^" before it,
// unless it is listed already. The flow file is replaced whole (written
// beside it under a name the mailer ignores, then renamed), under the
// node's .bsy file, which is tried for `wait_seconds` before kBusy is
// answered. A path holding a control byte (which would split the line) is
// refused as a file problem; so is a path that is not absolute.
AttachResult AttachToFlowFile(const std::string& zone_outbound, const FtnAddress& address,
                              const std::string& path, double wait_seconds);

// Takes `path` out of the addressee's flow file and deletes the file, both
// under the node's .bsy file, so the mailer is not sending it meanwhile.
// False (nothing done) when the node stayed busy for `wait_seconds`.
bool WithdrawFromFlowFile(const std::string& zone_outbound, const FtnAddress& address,
                          const std::string& path, double wait_seconds);
