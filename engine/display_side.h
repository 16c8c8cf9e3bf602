// What the engine knows of the drawing side of a bridge or a port in the world as built:
// an object it owns (deleted with its bridge or port) and can tell to forget the texts it
// last wrote. The shapes and cells it writes through live in drawing/, above the engine.
// Copies of a world carry none.
#pragma once

class DisplaySide {
  public:
    virtual ~DisplaySide() = default;
    // Every text last written is forgotten, so that the next display rewrites every cell.
    virtual void InvalidateDisplay() = 0;
    // Only the texts that mark a port's segment are forgotten (a bridge has none).
    virtual void InvalidatePortMarks() = 0;
};
