#pragma once
// The matchmaking service's client: there is none on this platform, so every call answers 0
// (not done) and nothing is reported.
namespace plat::match {
inline int connect(const char* /*address*/, int /*port*/) { return 0; }
inline int invisibleJoin() { return 0; }
inline int sendResults(int /*kind*/, const char* /*line*/, int /*lengthWithZero*/) { return 0; }
inline int disconnect() { return 0; }
}  // namespace plat::match
