/*
 * Both calls pass straight through to the project's CD-TEXT codec, adding nothing of their own.
 */
#include "CDTextPackReader.h"

namespace disckit
{
std::vector<CDTextPackReader::Block> CDTextPackReader::decode(const uint8_t* packs, size_t bytes)
{
    return CDTextCodec::decodeLeadIn(packs, bytes);
}

const CDTextPackReader::Block* CDTextPackReader::choose(const std::vector<Block>& blocks)
{
    return CDTextCodec::chooseLeadInBlock(blocks);
}
}
