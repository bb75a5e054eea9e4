#pragma once
// The program's texts (Tr()) as the widgets take them. Inserted values may be
// QStrings.

#include "base/translation.h"

#include <QString>

#include <string>
#include <string_view>

inline QString QTr(const char* text)
{
    return QString::fromUtf8(Tr(text));
}

inline std::string TextValue(const QString& value)
{
    return value.toStdString();
}

inline std::string_view TextValue(std::string_view value)
{
    return value;
}

inline std::string_view TextValue(const char* value)
{
    return value;
}

template <typename... Values> QString QTr(const char* text, const Values&... values)
{
    return QString::fromStdString(Tr(text, TextValue(values)...));
}
