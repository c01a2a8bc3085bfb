#pragma once

// Large blocks (a big page's text, the network buffers of a download) go
// back to the system as soon as they are freed. The C library otherwise
// raises its threshold for that after the first large block is freed and
// keeps later ones in the heap, where a long download left tens of
// megabytes behind. Called once at the start of a program.
void ReturnLargeBlocksToSystem();
