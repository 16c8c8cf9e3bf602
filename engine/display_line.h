// One line of the Activity List / results file, and the array the scenario builds them into.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class RstPort;
class SimWorld;
struct Pdu;

struct CDisplayLine {
    enum Kind : int32_t { Separator = 1, RoleState = 2, Bpdu = 3, Caller = 4 };

    int32_t kind = 0;
    uint8_t marked = 0;       // 1: belongs to the step being displayed ("#")
    uint8_t firstOfStep = 0;  // 1: printed with the step's time and number
    int32_t step = 0;
    int32_t clock = 0;  // ms
    std::string text;   // without its newline
    // A BPDU or role/state line built without its text (SimScenario::BuildDisplayLines with
    // text left out) keeps what its text is written from: the step, and for a BPDU line the
    // port, the record and whether it was received. None once the text is written.
    const SimWorld* source = nullptr;
    const RstPort* port = nullptr;
    const Pdu* record = nullptr;
    uint8_t received = 0;
};

// "#" or blank, then "ssss.mmm nnnn" on a step's first line or 13 blanks, then "  " and the text.
std::ostream& operator<<(std::ostream& os, const CDisplayLine& line);

// Growable array of display lines. The grow step is kept as a capacity hint: the array
// reserves that many more lines whenever it fills up, so building does not reallocate per line.
class CDisplayLineArray {
  public:
    void SetGrowStep(int32_t step) { growStep_ = step > 0 ? step : 1; }
    int32_t GetGrowStep() const { return growStep_; }

    void RemoveAll() { lines_.clear(); }
    // Empties the array and gives its memory back.
    void FreeAll() { std::vector<CDisplayLine>().swap(lines_); }
    CDisplayLine& Add(CDisplayLine line);

    int32_t GetSize() const { return static_cast<int32_t>(lines_.size()); }
    CDisplayLine& operator[](int32_t i) { return lines_.at(static_cast<size_t>(i)); }
    const CDisplayLine& operator[](int32_t i) const { return lines_.at(static_cast<size_t>(i)); }

    void MarkStep(int32_t step);
    void ClearMarks();

    std::vector<CDisplayLine>::const_iterator begin() const { return lines_.begin(); }
    std::vector<CDisplayLine>::const_iterator end() const { return lines_.end(); }

  private:
    std::vector<CDisplayLine> lines_;
    int32_t growStep_ = 5000;
};
