// Where the running-host registry lives, and the checks both sides make on it.
//
// The directory is $VHOST_REGISTRY_DIR when set, else $XDG_RUNTIME_DIR/vhost, else
// /tmp/vhost-<uid>; none at all when $VHOST_NO_REGISTRY is set. It must be a real
// directory (not a symlink) owned by the user with no group or other permissions;
// otherwise nobody uses it.
#pragma once

#include <cstdint>
#include <string>

// Limits of the protocol spoken over the registry socket.
constexpr std::size_t kRegistryMaxLine = 64 * 1024;
constexpr std::int32_t kRegistryMaxHandles = 256;
constexpr std::int32_t kRegistryIdleMs = 60 * 1000;
// A client whose connect finds the host's queue full tries again for this long;
// one refused (a host starting or gone) for the shorter time.
constexpr std::int32_t kRegistryConnectTimeoutMs = 2000;
constexpr std::int32_t kRegistryRefusedRetryMs = 250;
// Connections the host's socket holds before it accepts them.
constexpr int kRegistryListenBacklog = 128;
// Replies the host holds for a client that does not read them; past this the
// connection is dropped, so that a client can never stop the host.
constexpr std::size_t kRegistryMaxPendingReplies = 256 * 1024;
// Requests the host serves from one connection before it turns to the others,
// so that a client sending a flood cannot keep the rest waiting.
constexpr int kRegistryRequestsPerTurn = 64;
constexpr std::int32_t kRegistryDefaultReplyTimeoutMs = 30000;

// The environment variables that name the directory, or say there is none.
constexpr const char* kRegistryDirEnv = "VHOST_REGISTRY_DIR";
constexpr const char* kNoRegistryEnv = "VHOST_NO_REGISTRY";

// The directory to use, from the environment; empty when there is none.
std::string RegistryDirPath();
// Sets this process's environment, which the programs it starts inherit, so that
// they look for a host in `dir` only, or (empty) in no directory at all. False when
// the environment could not be changed. Not thread-safe: call before starting threads.
bool PassRegistryToChildren(const std::string& dir);
// The socket inside `dir`.
std::string RegistrySocketPath(const std::string& dir);
// True when `dir` is fit for use; otherwise false with the reason in *why.
bool CheckRegistryDir(const std::string& dir, std::string* why);
// Makes `dir` (mode 0700, last component only) when missing, then checks it.
bool PrepareRegistryDir(const std::string& dir, std::string* why);
