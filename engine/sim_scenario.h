// One calculated run: the live world, the recorded steps, the checkpoints, the segment
// records and the Activity List / results lines built from the steps.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/display_line.h"

class SimWorld;
struct PowerChange;
struct SimSeg;

class SimScenario {
  public:
    // Longest title the scenario keeps; longer titles are cut.
    static constexpr size_t kMaxTitle = 83;

    // Called once per step by BuildDisplayLines with (user, step clock, stream); writes the
    // caller's lines for that step into the stream, each ending in '\n'.
    using LineCallback = void (*)(void* user, int32_t clock, std::ostream& stream);

    SimScenario(std::ostream* output, const char* title);
    ~SimScenario();
    SimScenario(const SimScenario&) = delete;
    SimScenario& operator=(const SimScenario&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // --- building ---
    // The live world as read from the drawing becomes the world as built, which is also the
    // first checkpoint (the head of the checkpoint ring), and a complete copy of it becomes
    // the live world. A build takes the first step on the world read just before, so that
    // the first checkpoint stands where the first step does and no second copy is made.
    // Once per scenario.
    void AdoptBuiltWorld();

    // The step ring (headed by the live world) and the checkpoint ring (headed by the world
    // as built, the first checkpoint) are changed only by the operations below, which keep
    // the index in step.

    // --- steps and checkpoints ---
    // Step number + 1, then a step copy of the live world (taking over the BPDU records of
    // the step) becomes the newest step; the live world's two flags are cleared.
    SimWorld* TakeSnapshot();
    // A complete copy of the live world at the tail of the checkpoint ring (none before the
    // world as built exists).
    void AddCheckpoint();
    // A checkpoint of the live world after a change from outside the protocol. When every
    // such change since the newest complete checkpoint only set bridge powers, it is kept as
    // that checkpoint plus the ticks and power changes to replay (the calculation is
    // deterministic): a start-up with a random seed powers the bridges up at hundreds of
    // times, and as many complete copies of a large network would not fit in memory.
    // Otherwise it is a complete copy.
    void AddCheckpointAfterChange();
    // A checkpoint at the calculation's cadence: kept the same way when only bridge powers
    // were set from outside since the newest complete checkpoint and that one lies fewer
    // than kMaxReplaySteps steps back, else a complete copy. A complete copy of a large
    // network holds megabytes, and a long start-up takes dozens of them. The bound counts the
    // steps recorded since the complete checkpoint, not the ticks a restart replays: those are
    // all the ticks from its clock to this one's, however many went by between two steps.
    void AddCadenceCheckpoint();
    static constexpr int32_t kMaxReplaySteps = 600;
    // A change from outside the protocol was made to the live world: only bridge powers set
    // through SimWorld::SetBridgePowers (kept for replaying), or anything else (the next
    // checkpoint after a change is then a complete copy).
    void NoteOutsideChange(bool powersOnly);
    // A complete, independent copy of a checkpoint's network (replayed for a checkpoint kept
    // as an earlier one plus ticks).
    SimWorld* CopyOfCheckpoint(const SimWorld& checkpoint) const;
    // A complete copy of the checkpoint takes the live world's place in the step ring; the
    // old live world is deleted.
    void ReplaceLiveWorld(SimWorld* checkpoint);
    // The live world no longer continues the recorded steps (they were cut back behind it, or
    // lines were recorded before its clock): the next calculation must restart it from a
    // checkpoint. Cleared by ReplaceLiveWorld.
    void MarkLiveWorldStale() { liveWorldStale_ = true; }
    bool IsLiveWorldStale() const { return liveWorldStale_; }
    // Deletes the steps and checkpoints later than time; the newest remaining step becomes
    // the display position. The first step and the first checkpoint always stay.
    void TruncateAfter(int32_t time);
    int32_t GetSnapshotCount() const { return static_cast<int32_t>(steps_.size()); }
    int32_t GetCheckpointCount() const { return static_cast<int32_t>(checkpoints_.size()); }

    // --- look-ups (times in ms) ---
    // Displays the n-th step (1-based, held to the steps there are) and writes its number
    // back into n.
    void SelectStep(int32_t& n);
    // The step nearest to time; halfway (or the truncated middle) gives the earlier one.
    SimWorld* FindNearestSnapshot(int32_t time) const;
    // The newest step at or before time; the first step for an earlier time.
    SimWorld* FindSnapshotAt(int32_t time) const;
    // The newest checkpoint at or before time; the first checkpoint (the world as built) for
    // an earlier time; none before the world as built exists.
    SimWorld* FindCheckpointAt(int32_t time) const;
    // The newest step with its role-changed flag set; the first step when none has it.
    SimWorld* FindLastRoleChange() const;
    // The n-th step (1-based), or none.
    SimWorld* GetStep(int32_t n) const;
    // 1-based position of a step in the ring, 0 when it is not a step of this scenario.
    int32_t GetStepIndex(const SimWorld* step) const;
    SimWorld* GetFirstStep() const { return steps_.empty() ? nullptr : steps_.front(); }
    SimWorld* GetNewestStep() const { return steps_.empty() ? nullptr : steps_.back(); }
    SimWorld* GetCheckpoint(int32_t n) const;

    // --- segment records ---
    // Links the record in first; the scenario deletes it.
    void AddSimSeg(SimSeg* seg);
    // The record added last with exactly that name (bytes compared), or none.
    SimSeg* FindSimSeg(const std::string& name) const;
    SimSeg* GetSegHead() const { return segHead_; }
    // Puts another scenario's segment ring in place of this one's and returns this one's:
    // a re-walk of the drawing lends the scenario's records to a temporary scenario. The
    // ring in place when the scenario goes is the one it deletes.
    SimSeg* ExchangeSegRing(SimSeg* head) {
        SimSeg* own = segHead_;
        segHead_ = head;
        return own;
    }

    // --- text (written to the output stream; nothing happens while it is none) ---
    // Empty line, 66 asterisks, "*", the title, empty line.
    void WriteResultsHeader();
    // Rebuilds the display lines: every step for n = -1, else the steps around the display
    // position that give about n lines (earlier steps first). Without text, the BPDU and
    // role/state lines are left unwritten (their kind, step, clock and place are all there)
    // until WriteLineTexts: a box shows a few dozen of the thousands of lines a step of a
    // large network has, and writing a line costs far more than placing it. With text, they
    // are placed the same way and then all written.
    void BuildDisplayLines(int32_t n, LineCallback callback, void* user, bool withText = true);
    // Writes the text of the unwritten lines among first..end-1 (held to the lines there are).
    // The steps they were built from must still be there. A role/state line may stop once it
    // has limit characters: a box of that width shows no more of it.
    void WriteLineTexts(int32_t first, int32_t end, size_t limit = SIZE_MAX);
    // 1 plus the BPDU records of every port of the step.
    int32_t CountStepLines(SimWorld* step) const;
    // One listing line per received record of every port, then per sent record.
    void WriteBpduLines(SimWorld* step);
    // "  ", then per bridge with ports: role and state character and a blank per port, "  ".
    void WriteRoleStateLine(SimWorld* step);
    // The same into os; it may stop after the bridge that brings it to limit characters.
    static void WriteRoleStateLine(std::ostream& os, const SimWorld& step, size_t limit = SIZE_MAX);
    // The two column header lines (bridge addresses, port numbers) of the live world. Each
    // may stop after the bridge that brings it to limit characters (what a box shows).
    void WriteTableHeader(size_t limit = SIZE_MAX);
    // The two header lines, an empty line, every display line, an empty line.
    void WriteAllLines();

    // --- plain accessors ---
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const char* title);
    std::ostream* GetOutput() const { return output_; }
    // Also the trace stream of the live world, which its ports write BPDU lines to.
    void SetOutput(std::ostream* output);
    SimWorld* GetLiveWorld() const { return live_; }
    SimWorld* GetBuiltWorld() const { return built_; }
    CDisplayLineArray& GetDisplayLines() { return lines_; }
    const CDisplayLineArray& GetDisplayLines() const { return lines_; }
    SimWorld* GetShownPosition() const { return shown_; }
    void SetShownPosition(SimWorld* step) { shown_ = step; }
    SimWorld* GetDisplayPosition() const { return display_; }
    void SetDisplayPosition(SimWorld* step) { display_ = step; }

  private:
    // The checkpoint of the live world kept as replayBase_ plus the power changes since.
    void AddReplayedCheckpoint();
    static void Unlink(SimWorld* w);
    static void LinkBefore(SimWorld* w, SimWorld* before);
    void AppendLines(std::string text, int32_t kind, SimWorld* step, uint8_t& firstFlag);
    CDisplayLine& AppendUnwritten(int32_t kind, SimWorld* step, uint8_t& firstFlag);

    std::string title_;
    // Head of the step ring: the steps follow it oldest first.
    SimWorld* live_ = nullptr;
    bool liveWorldStale_ = false;
    SimSeg* segHead_ = nullptr;
    std::ostream* output_ = nullptr;
    // World as built: head of the checkpoint ring and its first checkpoint (deleted as one of
    // checkpoints_); none until AdoptBuiltWorld.
    SimWorld* built_ = nullptr;
    CDisplayLineArray lines_;
    SimWorld* shown_ = nullptr;
    SimWorld* display_ = nullptr;

    // Index over the two rings, oldest first, kept in step with them so that playback
    // and the time look-ups do not walk the rings.
    std::vector<SimWorld*> steps_;
    std::vector<SimWorld*> checkpoints_;

    // What the live world went through since it was a complete checkpoint: that checkpoint
    // (none when a change that cannot be replayed came since) and the power changes since.
    const SimWorld* replayBase_ = nullptr;
    std::shared_ptr<const PowerChange> powerChanges_;
};
