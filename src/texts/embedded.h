// The ten text containers packed into the program at build time: the program
// strings first, then the nine language catalogs in language-index order,
// back to back. Container i spans packedTextOffsets[i] up to
// packedTextOffsets[i + 1].
#pragma once
#include <string>
#include <vector>

enum { EmbeddedContainerCount = 10 };

extern const unsigned char packedTexts[];
extern const unsigned packedTextOffsets[EmbeddedContainerCount + 1];

// Loads embedded container 0 (program strings, 56 entries) or 1 + language
// index (catalog, 196 entries) with its key; returns 1 on success.
int loadEmbeddedTable(int container, std::vector<std::string>& destination);
