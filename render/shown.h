// Names as they may go to a terminal, for kyx-render's messages and lines.
#pragma once

namespace render {

// name with every byte mapped: printable ASCII and UTF-8 of printable
// characters as they are, control bytes as '?', and any other byte as its
// code page 437 glyph, so no name can move the cursor, set colours or
// start a control sequence (0x9B is CSI to some terminals). Two results
// may be held at once.
const char* shown(const char* name);

}  // namespace render
