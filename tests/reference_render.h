#pragma once
// The decoder library as an independent judge of the program's renders: a module of its
// own, loaded from the file's bytes and read to the end, apart from the program's loader.

#include <optional>
#include <string>
#include <vector>

/// The decoder settings a reference render changes; every other setting stays as the
/// decoder holds it (the program's last push).
struct reference_settings {
    std::optional<int> bits{};
    std::optional<int> rate{};
    std::optional<int> channels{};
    std::optional<int> loop_count{};
    unsigned master_volume = 0;
    std::optional<int> start_order{}; ///< seeked to before the first read
    int chunk_bytes = 0;
};

/// One chunk the reference decoder rendered, and the order it stood at after it.
struct reference_chunk {
    std::string bytes;
    int order_after;
};

/// Renders the module in bytes chunk by chunk to its end; fails the test and returns no
/// chunk when the decoder refuses the bytes.
std::vector<reference_chunk> reference_render(const std::string &bytes,
                                              const reference_settings &wanted);
