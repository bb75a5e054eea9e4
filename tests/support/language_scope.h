#pragma once
// Texts in one language for the lifetime of a scope, back in Chinese (the
// tests' language) after it.

#include "base/translation.h"

#include <gtest/gtest.h>

namespace zvtest {

class LanguageScope {
public:
    explicit LanguageScope(TLanguage language)
    {
        // The catalogue is built beside the test programs.
        EXPECT_TRUE(SetLanguage(language)) << "no catalogue at " << EnglishCatalogueFile();
    }
    ~LanguageScope() { SetLanguage(TLanguage::Chinese); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

} // namespace zvtest
