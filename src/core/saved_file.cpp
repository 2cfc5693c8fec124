#include "core/saved_file.h"

#include "core/line_store.h"

#include <algorithm>
#include <string>

namespace core {

std::size_t writeSavedLines(const LineStore& lines,
                            const std::function<void(const char*, std::size_t)>& write,
                            std::size_t chunkSize) {
    chunkSize = std::max<std::size_t>(chunkSize, 2); // room for a line end at least
    std::string buffer;
    buffer.reserve(std::min(chunkSize, lines.textBytes() + 2 * lines.count()));
    std::size_t total = 0;
    const auto flush = [&] {
        if (buffer.empty()) return;
        write(buffer.data(), buffer.size());
        total += buffer.size();
        buffer.clear();
    };
    for (std::size_t i = 0; i < lines.count(); ++i) {
        const std::string_view line = lines.line(i);
        if (buffer.size() + line.size() + 2 > chunkSize) flush();
        if (line.size() + 2 > chunkSize) {
            // Too big for the buffer: hand the line over as it is stored.
            write(line.data(), line.size());
            total += line.size();
        } else {
            buffer.append(line);
        }
        buffer += "\r\n";
    }
    flush();
    return total;
}

} // namespace core
