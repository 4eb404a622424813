#include "TextMap.h"

#include <QRandomGenerator>

size_t textHashSeed()
{
    static const size_t seed = size_t(QRandomGenerator::system()->generate64());
    return seed;
}
