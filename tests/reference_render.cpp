/*
 * Renders a module with libmodplug chunk by chunk, recording the order reached after each chunk.
 * The decoder's global settings are read, only the given options overwritten, and pushed back
 * before loading, so the overrides remain for every later load in the process.
 */
#include "reference_render.h"

#include <gtest/gtest.h>
#include <libmodplug/modplug.h>

std::vector<reference_chunk> reference_render(const std::string &bytes,
                                              const reference_settings &wanted) {
    ModPlug_Settings decoder;
    ModPlug_GetSettings(&decoder);
    if (wanted.bits)
        decoder.mBits = *wanted.bits;
    if (wanted.rate)
        decoder.mFrequency = *wanted.rate;
    if (wanted.channels)
        decoder.mChannels = *wanted.channels;
    if (wanted.loop_count)
        decoder.mLoopCount = *wanted.loop_count;
    ModPlug_SetSettings(&decoder);
    ModPlugFile *module = ModPlug_Load(bytes.data(), static_cast<int>(bytes.size()));
    // A refused module fails the test but lets it go on, with no chunks returned.
    EXPECT_NE(module, nullptr);
    std::vector<reference_chunk> chunks;
    if (module == nullptr)
        return chunks;
    ModPlug_SetMasterVolume(module, wanted.master_volume);
    if (wanted.start_order)
        ModPlug_SeekOrder(module, *wanted.start_order);
    std::string buffer(static_cast<size_t>(wanted.chunk_bytes), '\0');
    int got;
    // Each chunk is the bytes Read returned, up to chunk_bytes; a return of zero or less ends the
    // render.
    while ((got = ModPlug_Read(module, buffer.data(), wanted.chunk_bytes)) > 0)
        chunks.push_back(
            {buffer.substr(0, static_cast<size_t>(got)), ModPlug_GetCurrentOrder(module)});
    ModPlug_Unload(module);
    return chunks;
}
