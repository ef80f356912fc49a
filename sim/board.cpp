/*
 * Finds or creates the shared board of a scenario file and runs port accesses, settings and
 * counters against it. Board::Open derives a segment name from the scenario's absolute path, takes
 * a file lock on that segment, and either fills it from the scenario or checks that it already
 * holds the same one. From then on a separate mutex inside the segment guards the model and the
 * counters, taken through Locked for the length of one call. Port accesses pass from ReadByte and
 * WriteByte to the free functions, which pick the chip by address. The segment outlives the Board
 * objects attached to it and goes only when it is unlinked.
 */
#include "sim/board.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/board_state.h"
#include "sim/scenario.h"
#include "platform/system/translate.h"

namespace sim {
namespace {

// When realpath fails, as it does for a missing file, the path is made absolute by text alone:
// "a/../b" under /tmp becomes "/tmp/a/../b", with links and dots left in. The result feeds both
// the segment name and the path comparison in Open, so processes meet on one board only if they
// arrive at the same string.
std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// 64-bit FNV-1a, where the multiplication wraps by design. Bytes are taken as unsigned char, since
// a sign-extended byte above 0x7F would change the high bits of the hash and so the segment name.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The mutex lives in shared memory, so it must be process-shared; being robust, it reports a dead
// owner instead of blocking the next one for ever. Only the creator of a segment runs this, under
// the file lock.
void InitLock(pthread_mutex_t* lock) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(lock, &attr);
  pthread_mutexattr_destroy(&attr);
}

// Holds the board's lock. A process killed in the middle of an access leaves
// at worst one half-done register update, which a simulator may keep.
class Locked {
 public:
  explicit Locked(BoardState* s) : s_(s) {
    // EOWNERDEAD still means that the lock was obtained. Unlocking without marking it consistent
    // first would make the mutex unusable for every process.
    if (pthread_mutex_lock(&s_->lock) == EOWNERDEAD) pthread_mutex_consistent(&s_->lock);
  }
  ~Locked() { pthread_mutex_unlock(&s_->lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  BoardState* s_;
};

}  // namespace

std::string BoardSegmentName(const std::string& scenarioPath) {
  char buf[64];
  // The effective user id keeps the boards of two users with the same scenario apart.
  std::snprintf(buf, sizeof buf, "/quensim-%u-%016llx", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(Fnv1a(AbsolutePath(scenarioPath))));
  return buf;
}

std::shared_ptr<Board> Board::Open(const std::string& scenarioPath, std::string& error) {
  const std::string path = AbsolutePath(scenarioPath);
  if (path.size() >= static_cast<size_t>(kScenarioPathMax)) {
    error = win::Format(win::Tr("%s: path too long"), scenarioPath.c_str());
    return nullptr;
  }
  const std::string segment = BoardSegmentName(path);
  // A new round is needed only when the segment was unlinked between shm_open and flock: the
  // descriptor then refers to an orphan that no later opener can reach by name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = shm_open(segment.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = win::Format(win::Tr("cannot open the shared board %s: %s"), segment.c_str(), std::strerror(errno));
      return nullptr;
    }
    struct stat st {};
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0) {
      error = win::Format(win::Tr("cannot lock the shared board %s: %s"), segment.c_str(), std::strerror(errno));
      close(fd);
      return nullptr;
    }
    if (st.st_nlink == 0) {  // removed while we waited
      close(fd);
      continue;
    }
    // O_CREAT leaves the owner and mode of an existing segment as they are, so both are checked
    // here; any group or other permission bit is refused.
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
      error = win::Format(win::Tr("the shared board %s belongs to someone else"), segment.c_str());
      close(fd);
      return nullptr;
    }
    // A segment just created has size 0. Judged under the file lock, this lets exactly one of
    // several simultaneous openers do the set-up.
    const bool fresh = static_cast<size_t>(st.st_size) < sizeof(BoardState);
    BoardModel model;
    if (fresh && !LoadScenario(path, model, error)) {
      if (st.st_size == 0) shm_unlink(segment.c_str());  // leave nothing behind
      close(fd);
      return nullptr;
    }
    // The size must be set before the memory is touched: access to mapped pages beyond the end of
    // the object raises SIGBUS.
    if (fresh && ftruncate(fd, sizeof(BoardState)) != 0) {
      error = win::Format(win::Tr("cannot size the shared board %s: %s"), segment.c_str(), std::strerror(errno));
      close(fd);
      return nullptr;
    }
    void* p = mmap(nullptr, sizeof(BoardState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      error = win::Format(win::Tr("cannot map the shared board %s: %s"), segment.c_str(), std::strerror(errno));
      close(fd);
      return nullptr;
    }
    auto* state = static_cast<BoardState*>(p);
    // The mapping keeps the file description, and with it the flock, alive:
    // unlock explicitly once the state is in place.
    struct Unlock {
      int fd;
      ~Unlock() {
        flock(fd, LOCK_UN);
        close(fd);
      }
    } unlock{fd};
    if (fresh) {
      std::memset(static_cast<void*>(state), 0, sizeof *state);
      InitLock(&state->lock);
      std::snprintf(state->scenarioPath, sizeof state->scenarioPath, "%s", path.c_str());
      state->model = model;
      state->layout = kBoardLayout;
      // The release store pairs with the acquire load below: whoever sees the magic also sees the
      // lock, path, model and layout written before it.
      __atomic_store_n(&state->magic, kBoardMagic, __ATOMIC_RELEASE);
    } else if (__atomic_load_n(&state->magic, __ATOMIC_ACQUIRE) != kBoardMagic ||
               state->layout != kBoardLayout || path != state->scenarioPath) {
      munmap(p, sizeof(BoardState));
      error = win::Format(
          win::Tr("the shared board %s belongs to another scenario or version (remove it with: quensim %s remove)"),
          segment.c_str(), scenarioPath.c_str());
      return nullptr;
    }
    return std::shared_ptr<Board>(new Board(path, segment, state));
  }
  error = win::Format(win::Tr("the shared board %s keeps disappearing"), segment.c_str());
  return nullptr;
}

bool Board::Remove(const std::string& scenarioPath) {
  return shm_unlink(BoardSegmentName(scenarioPath).c_str()) == 0;
}

Board::Board(std::string path, std::string segment, BoardState* state)
    : path_(std::move(path)), segment_(std::move(segment)), state_(state) {}

// Only this mapping goes; the segment and its values stay for other processes and later opens.
Board::~Board() { munmap(state_, sizeof(BoardState)); }

unsigned char ReadBoardPort(BoardModel& m, unsigned short port, BoardStats& stats) {
  // The LM78 is asked first, so it wins if both chips are set to overlapping ports. The chip gets
  // an offset: port 0x296 with the LM78 at 0x295 becomes 1.
  if (Lm78Decodes(m.lm78, port)) return Lm78Read(m.lm78, port - m.lm78.port, stats);
  if (Piix4Decodes(m.smbus, port)) {
    return Piix4Read(m.smbus, port - m.smbus.base, m.lm75, CurrentBusAgent(), stats);
  }
  return 0xFF;  // nothing decodes the address: the bus floats high
}

void WriteBoardPort(BoardModel& m, unsigned short port, unsigned char value, BoardStats& stats) {
  if (Lm78Decodes(m.lm78, port)) {
    Lm78Write(m.lm78, port - m.lm78.port, value);
  } else if (Piix4Decodes(m.smbus, port)) {
    Piix4Write(m.smbus, port - m.smbus.base, value, m.lm75, CurrentBusAgent(), stats);
  }
}

unsigned char Board::ReadByte(unsigned short port) {
  Locked guard(state_);
  ++state_->stats.portReads;
  return ReadBoardPort(state_->model, port, state_->stats);
}

void Board::WriteByte(unsigned short port, unsigned char value) {
  Locked guard(state_);
  ++state_->stats.portWrites;
  WriteBoardPort(state_->model, port, value, state_->stats);
}

// Model and counters are copied under one lock, so they belong to the same moment; the text is
// built after the lock is released, without holding up port accesses.
std::vector<std::pair<std::string, std::string>> Board::Get() const {
  BoardModel model;
  BoardStats stats;
  {
    Locked guard(state_);
    model = state_->model;
    stats = state_->stats;
  }
  auto out = ListSettings(model);
  const std::pair<const char*, std::uint64_t> counters[] = {
      {"PORT_READS", stats.portReads},
      {"PORT_WRITES", stats.portWrites},
      {"LM78_VALUE_READS", stats.lm78ValueReads},
      {"LM78_SCANS", stats.lm78Scans},
      {"LM78_DIVISOR_READS", stats.lm78DivisorReads},
      {"SMBUS_TRANSACTIONS", stats.smbusTransactions},
      {"SMBUS_DEVICE_ERRORS", stats.smbusDeviceErrors},
      {"SMBUS_INTERLEAVED", stats.smbusInterleaved},
      {"SMBUS_EARLY_STATUS_READS", stats.smbusEarlyStatusReads},
  };
  for (const auto& c : counters) out.emplace_back(std::string("STATS.") + c.first, std::to_string(c.second));
  return out;
}

// Assignments go to a copy, in order, and a bad one returns before the copy is stored. The lock is
// held from copy to store, otherwise a port access in between would be overwritten.
bool Board::Set(const std::vector<std::string>& assignments, std::string& error) {
  Locked guard(state_);
  BoardModel model = state_->model;
  for (const std::string& a : assignments) {
    if (!ApplyAssignment(model, a, error)) return false;
  }
  // A moved host forgets the transaction it was running.
  if (model.smbus.base != state_->model.smbus.base) {
    Piix4Reset(model.smbus, model.smbus.base, model.smbus.delayMs);
  }
  state_->model = model;
  return true;
}

// The file is read before the lock is taken, so a bad file leaves the board as it was and slow
// reading delays nobody. The mutex, path and magic in the segment are not touched.
bool Board::Reset(std::string& error) {
  BoardModel model;
  if (!LoadScenario(path_, model, error)) return false;
  Locked guard(state_);
  state_->model = model;
  state_->stats = BoardStats{};
  return true;
}

BoardStats Board::Stats() const {
  Locked guard(state_);
  return state_->stats;
}

void Board::ResetStats() {
  Locked guard(state_);
  state_->stats = BoardStats{};
}

bool Board::DriverPresent() const {
  Locked guard(state_);
  return state_->model.driverPresent != 0;
}

}  // namespace sim
