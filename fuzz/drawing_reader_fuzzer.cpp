// Fuzzes the drawing reader: any bytes may be refused with a message, but
// never crash or hang the host, and a drawing that loads saves to text that
// loads again and saves to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/docio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto d = vhost::ParseDrawing(text, "fuzz.json", &error);
    if (!d) return 0;
    const std::string saved = vhost::SaveDrawingText(*d);
    auto again = vhost::ParseDrawing(saved, "fuzz.json", &error);
    if (!again || vhost::SaveDrawingText(*again) != saved) std::abort();
    return 0;
}
