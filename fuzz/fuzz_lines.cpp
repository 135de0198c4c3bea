// Splitting bytes into lines: no line holds CR, LF or NUL, and a list written out and read
// back gives the same lines.
#include "FuzzSupport.h"
#include "files/LineList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    LineList lines;
    lines.SetText(bytes);

    size_t textBytes = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines.Get(i);
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == Text::npos);
        textBytes += line.size();
    }
    FUZZ_CHECK(textBytes <= size);

    LineList again;
    again.SetText(lines.GetText());
    FUZZ_CHECK(again.Count() == lines.Count());
    for (int32_t i = 0; i < lines.Count(); ++i)
        FUZZ_CHECK(again.Get(i) == lines.Get(i));
    return 0;
}
