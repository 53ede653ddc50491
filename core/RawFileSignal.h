#pragma once

#include "core/Signal.h"

#include <cstdint>
#include <string>
#include <vector>

class QDomElement;
struct DataFileRow;
struct DataFileTable;
class TSource;
class XmlWriter;

// The signal of a study, filled from a recorder card or from the study file's "event" elements.
// Only TRawFileSignal<signed char> exists.
template <typename T>
class TRawFileSignal : public TSignal {
public:
    TRawFileSignal() = default;

    void notify() override {}
    int getValue(const char* channel, int index) const override;
    void getText(const char* channel, int index, std::string& destination) const override;
    int size() const override;
    TDateTime getTime(int index) const override;
    void setText(const char* channel, int index, const QString& text) override;
    void setValue(const char* channel, int index, int value) override;
    using TSignal::getText;

    // Appends one reading per acquired reading of the source.
    void loadFromSource(const TSource* source);
    // Appends one reading per "event" element of the result set. Throws EConvertError on a bad number,
    // date or time; the signal is then left as it was.
    void loadFromXml(const QDomElement& resultSet);
    // The "event" rows of the result set for the streaming reader (texts in UTF-8), its container
    // named as given; eventOf reads one of them exactly as loadFromXml reads its element.
    static DataFileTable eventTable(const char* container);
    static dataStruct eventOf(const DataFileRow& row);
    // Writes one "event" element per reading inside the element the writer has open.
    void saveToXml(XmlWriter& writer) const;
};

extern template class TRawFileSignal<signed char>;

// The recorder's messages of an error byte, in the order the "Error" text joins them, as UTF-8.
std::vector<std::string> recorderErrorMessages(std::uint8_t error);
