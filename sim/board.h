// The simulated mainboard: an LM78 behind its index/data port pair and a
// PIIX4 SMBus host with LM75 slaves, reached through the port bus.
//
// The board of a scenario file lives in a shared memory segment
// (/dev/shm/quensim-<uid>-<hash of the scenario's absolute path>) that the
// first user creates from the file; every process that names the same file
// drives the same board, and quensim changes it while they run. Each port
// access runs under a process-shared lock of the board, so one access is
// atomic; a sequence of accesses (an SMBus transaction) is not, which is what
// the interleaving count observes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ports/port_bus.h"

namespace sim {

struct BoardState;  // the shared segment (sim/board_state.h)
struct BoardModel;  // the chips (sim/board_model.h)

// Counters of the board since it was created or reset (or ResetStats).
struct BoardStats {
  std::uint64_t portReads = 0;
  std::uint64_t portWrites = 0;
  std::uint64_t lm78ValueReads = 0;    // data-port reads of registers 0x20..0x2A
  std::uint64_t lm78Scans = 0;         // of those, reads of IN0 (one per ReadValues)
  std::uint64_t lm78DivisorReads = 0;  // data-port reads of register 0x47
  std::uint64_t smbusTransactions = 0;  // transactions started on the host
  std::uint64_t smbusDeviceErrors = 0;  // of those, not acknowledged by a slave
  // Transactions into which another thread (of this or another process)
  // touched a host register between the set-up and the clearing of the
  // completion or error bit: the corruption the SMBus lock prevents.
  std::uint64_t smbusInterleaved = 0;
  // Host-status reads by a transaction's owner while it still ran: a driver
  // that reads the status once after a fixed wait (the LM75's) takes such a
  // transaction for failed, and its reading is lost.
  std::uint64_t smbusEarlyStatusReads = 0;
};

// One port access to the chips of model, by the calling thread: the LM78's
// index/data pair, then the SMBus host's registers; a port that nothing
// decodes reads 0xFF (the bus floats high) and ignores a write. The caller
// holds the model's lock and counts portReads/portWrites itself.
unsigned char ReadBoardPort(BoardModel& model, unsigned short port, BoardStats& stats);
void WriteBoardPort(BoardModel& model, unsigned short port, unsigned char value,
                    BoardStats& stats);

class Board : public win::PortBus {
 public:
  // Attaches to the board of scenarioPath, creating it from the file when it
  // does not exist yet. nullptr with a message in error when the file cannot
  // be read or holds a bad key or value (nothing is created then).
  static std::shared_ptr<Board> Open(const std::string& scenarioPath, std::string& error);
  // Deletes the shared board of scenarioPath (users attached keep theirs
  // until they detach; the next Open creates a fresh one). False when none.
  static bool Remove(const std::string& scenarioPath);

  ~Board() override;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  unsigned char ReadByte(unsigned short port) override;
  void WriteByte(unsigned short port, unsigned char value) override;

  // The board's values as SECTION.KEY=VALUE pairs, in scenario order, the
  // STATS counters last.
  std::vector<std::pair<std::string, std::string>> Get() const;
  // Applies "SECTION.KEY=VALUE" assignments all together: when any one is
  // bad, nothing changes and error says which. Setting a key of an LM75
  // address that has no slave adds one; LM75:0xNN.PRESENT=0 removes it.
  bool Set(const std::vector<std::string>& assignments, std::string& error);
  // Reloads the board from its scenario file (counters cleared, SMBus idle).
  bool Reset(std::string& error);

  BoardStats Stats() const;
  void ResetStats();
  bool DriverPresent() const;

  const std::string& ScenarioPath() const { return path_; }
  const std::string& SegmentName() const { return segment_; }

 private:
  Board(std::string path, std::string segment, BoardState* state);

  std::string path_;
  std::string segment_;
  BoardState* state_;
};

// The shared memory segment name of the board of scenarioPath.
std::string BoardSegmentName(const std::string& scenarioPath);

}  // namespace sim
