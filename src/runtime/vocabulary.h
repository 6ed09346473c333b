#pragma once
// The fixed vocabulary lists of the system, built once at start-up as public
// lists: modalities AMODAL, judgement types ATIPO, dispute modes ADISPUTA,
// results ARESULTA, definitions ADEF, guarantee kinds AGARANTIAS, progress
// stages ASITULIC and ASITUDIR, and the modality legend XMOLI.
//
// Entries of a padded list are blank-padded on the right to the list's
// width: that padded text is what the tables store and compare. A result is
// stored as its position in ARESULTA (1 = first, 0 = not set).

#include <span>
#include <string_view>

#include "expr/names.h"

namespace vendarim::runtime {

struct VocabularyList {
  std::string_view name;                       // public variable
  int width;                                   // 0: entries are not padded
  std::span<const std::string_view> entries;  // code page 850, unpadded
};

// Every list, in the order they are built.
std::span<const VocabularyList> VocabularyLists();

// Declares the lists as public arrays of padded texts.
void BuildVocabularyLists(expr::Names& names);

}  // namespace vendarim::runtime
