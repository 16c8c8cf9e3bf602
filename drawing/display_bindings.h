// Drawing side of a bridge and a port in the world as built: the shapes and cells the
// display writes through, and the text last written to each of them, so that a display
// writes only what changed. Copies of a world carry none of this.
//
// A shape's text is kept as a copy. A cell's formula is one of the display tables' texts,
// which live as long as the program: the cache is a view of the one last written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/display_side.h"
#include "platform/visio/visiwrap.h"

class RstBridge;
class RstPort;
class SimWorld;

// The text that forces the next write of a shape's text.
inline constexpr const char* kDisplayUnknownText = "?";

struct RstBridgeDisplay final : DisplaySide {
    void InvalidateDisplay() override;
    void InvalidatePortMarks() override {}

    // Bindings.
    CVisioShape group;       // the bridge group shape
    CVisioShape body;        // "IBridge"
    CVisioShape rootIdBox;   // "RootId_PathCost"
    CVisioShape idBox;       // "IdOfBridge"
    CVisioCell linePattern;  // the body's "LinePattern"
    CVisioCell lineColor;    // the body's "LineColor"
    CVisioCell lineWeight;   // the body's "LineWeight"

    // Texts last written: the bridge-ID box, the root box, the body's line weight.
    std::string shownId = kDisplayUnknownText;
    std::string shownRoot = kDisplayUnknownText;
    std::string_view shownWeight;
};

// The shape and line cells of a drawn segment: the display side of a segment that no port
// draws, and the bindings of one that ports draw.
struct SimSegDisplay {
    CVisioShape shape;
    CVisioCell linePattern;  // "LinePattern"
    CVisioCell lineColor;    // "LineColor"
    CVisioCell lineWeight;   // "LineWeight"
};

// The segment glued at a port, as the display writes it: its line looks and its text, the
// same for every port on it. The ports at the two ends of a segment between bridges share
// one, so that a display writes each of these cells once.
struct PortSegmentDisplay : SimSegDisplay {
    void InvalidateDisplay();

    // The segment's number text (the end of its name), read once when first shown: the
    // host gives a shape its name for good.
    std::string numberText;
    bool numberTextRead = false;

    // Texts last written: on the segment ("?" forces a write), then into the cells above, in
    // their order (empty forces a write).
    std::string shownText = kDisplayUnknownText;
    std::string_view shownPattern;
    std::string_view shownColor;
    std::string_view shownWeight;
};

struct RstPortDisplay final : DisplaySide {
    void InvalidateDisplay() override;
    void InvalidatePortMarks() override {
        if (segment != nullptr) segment->shownText = kDisplayUnknownText;
    }

    // Bindings.
    CVisioShape numberBox;                        // the port's number box
    std::shared_ptr<PortSegmentDisplay> segment;  // the segment glued at this port, or none
    CVisioCell nearArrow;                         // the segment's arrow at this port's end
    CVisioCell nearArrowSize;                     // and its size
    CVisioCell farArrow;                          // the segment's arrow at the far end
    CVisioCell farArrowSize;                      // and its size

    // Text last shown in the number box ("?" forces a write).
    std::string shownNumber = kDisplayUnknownText;
    // Texts last written into the arrow cells above, in their order (empty forces a write).
    std::string_view shownNearArrow;
    std::string_view shownNearArrowSize;
    std::string_view shownFarArrow;
    std::string_view shownFarArrowSize;
};

// The display side objects of a bridge and a port, or none (copies, or unbound objects).
RstBridgeDisplay* BridgeDisplay(const RstBridge& bridge);
RstPortDisplay* PortDisplay(const RstPort& port);

// The first bridge whose bound group shape wraps the same object as shape. Only the world
// as built has bound bridges; an empty shape matches none.
RstBridge* FindBridgeByShape(const SimWorld& world, const CVisioShape& shape);
