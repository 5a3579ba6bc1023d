#pragma once
// Playing the records of a metafile through a renderer. Records the player
// does not know, and records too short for their fields, are skipped; play
// stops when the renderer's drawing budget is spent.

#include <cstdint>
#include <span>

namespace vellinor {

class TMetafileRenderer;

// The records of a Windows metafile, from the first one after the 18-byte
// header up to the end-of-file record.
void PlayWindowsMetafile(std::span<const uint8_t> records, TMetafileRenderer& renderer);

// Every record of an enhanced metafile, header included.
void PlayEnhancedMetafile(std::span<const uint8_t> file, TMetafileRenderer& renderer);

} // namespace vellinor
