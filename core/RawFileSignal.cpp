/*
 * Keeps a study's readings in a vector and reaches their channels by name: channelOf turns a name
 * into an enum, valueField picks the 16-bit field of a value channel, and getValue, getText and
 * setValue use a switch for the other channels. Readings come from a recorder source, from DOM
 * "event" elements or from rows of the streaming reader. DomEvent and RowEvent offer the same
 * accessors, so the one readEvent template converts both kinds of event. saveToXml writes events
 * in the forms both readers accept. Reads at an out-of-range index give 0 or empty text, and
 * writes to one are ignored.
 */
#include "core/RawFileSignal.h"

#include "core/DataFileReader.h"
#include "core/Source.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Text.h"
#include "platform/core/Xml.h"

#include <QDomElement>
#include <QRegularExpression>

#include <cstring>
#include <string_view>

namespace {

enum class Channel { None, PS, PS_ADQ, PD, PD_ADQ, FC, FC_ADQ, PAM, PP, DP, PA, Modo, Error, Rejected, Time, Date, Note, Id, Marca };

// Maps a channel name to the enum the accessors switch on; a null name, or one that is not in the
// table, gives None.
Channel channelOf(const char* name)
{
    if (name == nullptr)
        return Channel::None;
    static const struct {
        const char* name;
        Channel channel;
    } names[] = {
        {SignalChannel::PS, Channel::PS},         {SignalChannel::PS_ADQ, Channel::PS_ADQ},
        {SignalChannel::PD, Channel::PD},         {SignalChannel::PD_ADQ, Channel::PD_ADQ},
        {SignalChannel::FC, Channel::FC},         {SignalChannel::FC_ADQ, Channel::FC_ADQ},
        {SignalChannel::PAM, Channel::PAM},       {SignalChannel::PP, Channel::PP},
        {SignalChannel::DP, Channel::DP},         {SignalChannel::PA, Channel::PA},
        {SignalChannel::Modo, Channel::Modo},     {SignalChannel::Error, Channel::Error},
        {SignalChannel::Rejected, Channel::Rejected}, {SignalChannel::Time, Channel::Time},
        {SignalChannel::Date, Channel::Date},     {SignalChannel::Note, Channel::Note},
        {SignalChannel::Id, Channel::Id},         {SignalChannel::Marca, Channel::Marca},
    };
    // The charts and lists ask by the named constants, reading by reading: their address answers
    // without comparing texts.
    for (const auto& entry : names)
        if (entry.name == name)
            return entry.channel;
    // A name that is not one of the constants themselves, such as a copy of one's text, fails the
    // address test and is found here by content.
    for (const auto& entry : names)
        if (std::strcmp(entry.name, name) == 0)
            return entry.channel;
    // With None every accessor does nothing: reads give 0 or empty text, and writes are dropped.
    return Channel::None;
}

// The 16-bit value channels, shared by getValue, getText and setValue.
std::uint16_t* valueField(TSignal::dataStruct& d, Channel channel)
{
    // The nine channels stored as 16-bit values; PA, Modo, Error and the rest return null, so the
    // caller falls through to its own switch.
    switch (channel) {
    case Channel::PS: return &d.PS;
    case Channel::PS_ADQ: return &d.PS_ADQ;
    case Channel::PD: return &d.PD;
    case Channel::PD_ADQ: return &d.PD_ADQ;
    case Channel::FC: return &d.FC;
    case Channel::FC_ADQ: return &d.FC_ADQ;
    case Channel::PAM: return &d.PAM;
    case Channel::PP: return &d.PP;
    case Channel::DP: return &d.DP;
    default: return nullptr;
    }
}

const std::uint16_t* valueField(const TSignal::dataStruct& d, Channel channel)
{
    // Casting away const only reuses the switch; the pointer goes back out as const.
    return valueField(const_cast<TSignal::dataStruct&>(d), channel);
}

const char* valueFormat(Channel channel)
{
    // Minimum printf widths: FC and FC_ADQ take 2 columns, DP 5 and the others 3, so a PS of 95
    // prints as " 95" and an FC of 72 as "72".
    switch (channel) {
    case Channel::FC:
    case Channel::FC_ADQ: return "%2d";
    case Channel::DP: return "%5d";
    default: return "%3d";
    }
}

// The recorder's error messages in the order they are appended, as Latin-1 bytes.
const std::vector<std::pair<std::uint8_t, std::string>>& errorMessages()
{
    // One text shared by bits 8, 64 and 128.
    static const std::string cuff = utf8ToLatin1(
        "Artefactos de movimiento, arritmia, brazalete mal colocado o de tamaño inadecuado. No se pudo obtener "
        "un resultado");
    // Listed in the order of appending, not by bit value, so bit 32 comes last, and bit 16 has no
    // message. An error of 9 (bits 1 and 8) gives the bit-1 message and then the shared one; with
    // bits 8 and 64 both set, the shared text appears twice.
    static const std::vector<std::pair<std::uint8_t, std::string>> messages = {
        {1, utf8ToLatin1("Brazalete mal colocado, de tamaño inadecuado o fuga de aire. No se pudo alcanzar la la "
                         "presión de inflado inicial")},
        {2, utf8ToLatin1("Manguera obstruida. Se alcanzó muy rápido la presión de inflado")},
        {4, utf8ToLatin1("Brazalete desconectado o excesivamente flojo. No se pudo realizar la medición.")},
        {8, cuff},
        {64, cuff},
        {128, cuff},
        {32, utf8ToLatin1("El paciente interrumpió la medición")},
    };
    return messages;
}

// A decimal number of an event; empty text reads as 0.
int eventNumber(const QString& text)
{
    // Any other text goes to StrToInt, whose failure is the EConvertError that loadFromXml is
    // documented to throw for a bad number.
    return text.isEmpty() ? 0 : StrToInt(text);
}

QDomElement firstDescendant(const QDomElement& parent, const QString& name)
{
    // Pre-order search: each child is tested, then its whole subtree, before the next sibling, so
    // an earlier deep match wins over a later shallow one.
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == name)
            return child;
        const QDomElement inner = firstDescendant(child, name);
        if (!inner.isNull())
            return inner;
    }
    // No match gives a null element, whose text is empty.
    return {};
}

// "yyyy/mm/dd". Files written where the date separator was not "/" carry another one: any single
// separator between the three numbers is read.
TDateTime eventDate(const QString& text)
{
    // The separator is captured once, and \2 requires the same one between month and day, so a
    // text with '-' first and '.' second fails. The year takes 1 to 4 digits, month and day 1 or
    // 2, and blanks may surround the whole text.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]{1,4})([^0-9])([0-9]{1,2})\\2([0-9]{1,2})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        throw EConvertError("'" + text.toStdString() + "' is not a valid date");
    return EncodeDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

// "hh:mm": the hour is characters 1-2 and the minutes characters 4-5, whatever the separator.
TDateTime eventTime(const QString& text)
{
    // Seconds and milliseconds are always 0.
    return EncodeTime(StrToInt(text.mid(0, 2)), StrToInt(text.mid(3, 2)), 0, 0);
}

// The fields of an event: the text of the first element of each name at any depth below it.
enum EventField { PS, PD, FC, PS_ADQ, PD_ADQ, FC_ADQ, Error, Date, Time, Note };
// The enum values index these vectors, and eventTable passes them to the streaming reader, so each
// name must stay at its enumerator's position for RowEvent's fields[f] and attributes[a] to line
// up.
const std::vector<const char*> kEventFields = {"ps", "pd", "fc", "ps_adq", "pd_adq", "fc_adq", "error", "date", "time", "note"};
enum EventAttribute { Id, Modo };
const std::vector<const char*> kEventAttributes = {"id", "modo"};

// An event's texts in its DOM element.
class DomEvent {
public:
    // Holds a reference to the element, so a DomEvent must not outlive it; loadFromXml builds each
    // one for a single readEvent call.
    explicit DomEvent(const QDomElement& event) : m_event(event) {}
    QString attribute(EventAttribute a) const { return m_event.attribute(QLatin1String(kEventAttributes[a])); }
    QString field(EventField f) const { return firstDescendant(m_event, QLatin1String(kEventFields[f])).text(); }
    int attributeNumber(EventAttribute a) const { return eventNumber(attribute(a)); }
    int number(EventField f) const { return eventNumber(field(f)); }
    TDateTime date() const
    {
        const QString text = field(Date);
        // An empty or missing date reads as the fixed default date instead of failing; the time
        // has no such default.
        return text.isEmpty() ? EncodeDate(2000, 1, 1) : eventDate(text);
    }
    TDateTime time() const { return eventTime(field(Time)); }

private:
    const QDomElement& m_event;
};

// An event's texts as the streaming reader gives them (UTF-8). What the program writes is read
// straight from the bytes; anything else through the same conversions as the DOM's texts.
class RowEvent {
public:
    explicit RowEvent(const DataFileRow& row) : m_row(row) {}
    int attributeNumber(EventAttribute a) const { return numberOf(m_row.attributes[a]); }
    int number(EventField f) const { return numberOf(m_row.fields[f]); }
    TDateTime date() const
    {
        const std::string& text = m_row.fields[Date];
        if (text.empty())
            return EncodeDate(2000, 1, 1);
        const std::string_view t = text;
        // Fast path for the exact form saveToXml writes: four digits, '/', two digits, '/', two
        // digits. A negative result from PlainDigitsToInt marks a non-digit, and the text then
        // takes the general way through eventDate, which may throw.
        if (t.size() == 10 && t[4] == '/' && t[7] == '/') {
            const int year = PlainDigitsToInt(t.substr(0, 4));
            const int month = PlainDigitsToInt(t.substr(5, 2));
            const int day = PlainDigitsToInt(t.substr(8, 2));
            if (year >= 0 && month >= 0 && day >= 0)
                return EncodeDate(year, month, day);
        }
        return eventDate(dataFileText(text));
    }
    TDateTime time() const
    {
        const std::string_view t = m_row.fields[Time];
        // Five characters with the separator unchecked, as in eventTime; any other length or a
        // non-digit goes through eventTime.
        if (t.size() == 5) {
            const int hour = PlainDigitsToInt(t.substr(0, 2));
            const int minute = PlainDigitsToInt(t.substr(3, 2));
            if (hour >= 0 && minute >= 0)
                return EncodeTime(hour, minute, 0, 0);
        }
        return eventTime(dataFileText(m_row.fields[Time]));
    }
    QString field(EventField f) const { return dataFileText(m_row.fields[f]); }

private:
    static int numberOf(const std::string& text)
    {
        // Empty reads as 0, as in eventNumber; a negative PlainDigitsToInt result marks text that
        // is not plain digits, which StrToInt then converts or rejects.
        if (text.empty())
            return 0;
        const int value = PlainDigitsToInt(text);
        return value >= 0 ? value : StrToInt(dataFileText(text));
    }

    const DataFileRow& m_row;
};

// The conversions are made in this order, which decides the error of an event with several bad
// texts.
template <typename Event>
TSignal::dataStruct readEvent(const Event& event)
{
    // The casts keep the low bits: a PS text of 70000 becomes 70000 - 65536 = 4464, and a modo of
    // 300 becomes 44. computeDerived runs only after every stored field, the time included, is
    // set.
    TSignal::dataStruct d;
    d.id = static_cast<std::uint32_t>(event.attributeNumber(Id));
    d.mode = static_cast<std::uint8_t>(event.attributeNumber(Modo));
    d.PS = static_cast<std::uint16_t>(event.number(PS));
    d.PD = static_cast<std::uint16_t>(event.number(PD));
    d.FC = static_cast<std::uint16_t>(event.number(FC));
    d.PS_ADQ = static_cast<std::uint16_t>(event.number(PS_ADQ));
    d.PD_ADQ = static_cast<std::uint16_t>(event.number(PD_ADQ));
    d.FC_ADQ = static_cast<std::uint16_t>(event.number(FC_ADQ));
    d.error = static_cast<std::uint8_t>(event.number(Error));
    const TDateTime date = event.date();
    // The date's day count plus the time's day fraction make one TDateTime.
    d.time = date + event.time();
    d.note = event.field(Note);
    d.computeDerived();
    return d;
}

} // namespace

std::vector<std::string> recorderErrorMessages(std::uint8_t error)
{
    std::vector<std::string> out;
    // One entry per set bit that has a message, converted back from Latin-1; an error of 0 or 16
    // gives an empty vector.
    for (const auto& [bit, message] : errorMessages())
        if (error & bit)
            out.push_back(latin1ToUtf8(message));
    return out;
}

template <typename T>
int TRawFileSignal<T>::size() const
{
    return static_cast<int>(data.size());
}

template <typename T>
TDateTime TRawFileSignal<T>::getTime(int index) const
{
    // An out-of-range index gives 0.0 rather than throwing.
    if (index < 0 || index >= size())
        return 0.0;
    return data[static_cast<size_t>(index)].time;
}

template <typename T>
int TRawFileSignal<T>::getValue(const char* channel, int index) const
{
    if (index < 0 || index >= size())
        return 0;
    const dataStruct& d = data[static_cast<size_t>(index)];
    const Channel c = channelOf(channel);
    // Value channels give the raw number even when the reading has an error, unlike getText, which
    // shows "-".
    if (const std::uint16_t* field = valueField(d, c))
        return *field;
    switch (c) {
    case Channel::Modo: return d.mode;
    case Channel::Error: return d.error;
    // The masked bit, so a rejected reading returns RejectedBit's value rather than 1.
    case Channel::Rejected: return d.mode & RejectedBit;
    default: return 0;
    }
}

template <typename T>
void TRawFileSignal<T>::getText(const char* channel, int index, std::string& destination) const
{
    destination.clear();
    if (index < 0 || index >= size())
        return;
    const dataStruct& d = data[static_cast<size_t>(index)];
    const Channel c = channelOf(channel);
    if (const std::uint16_t* field = valueField(d, c)) {
        // Any nonzero error shows "-" in place of every value and of PA.
        destination = d.error != 0 ? std::string("-") : cFormat(valueFormat(c), static_cast<int>(*field));
        return;
    }
    switch (c) {
    case Channel::PA:
        destination = d.error != 0 ? std::string("-") : cFormat("%3d/%3d", static_cast<int>(d.PS), static_cast<int>(d.PD));
        break;
    case Channel::Modo:
        // The whole byte: a rejected reading shows no mode.
        if (d.mode == 1)
            destination = "Manual";
        else if (d.mode == 2)
            destination = "Repetida";
        else if (d.mode == 3)
            destination = "Repetida - Manual";
        break;
    case Channel::Error:
        // The messages are joined with no separator, in the list's order.
        for (const auto& [bit, message] : errorMessages())
            if (d.error & bit)
                destination += message;
        break;
    case Channel::Rejected:
        if (d.mode & RejectedBit)
            destination = "x";
        break;
    case Channel::Time: {
        // Always 24-hour "HH:nn", whatever the user's time format.
        const int minutes = MinuteOfDay(d.time);
        // For a time 545 minutes into the day this gives "09:05".
        destination = cFormat("%02d:%02d", minutes / 60, minutes % 60);
        break;
    }
    // Date and note come back as Latin-1 bytes, like the error messages.
    case Channel::Date:
        destination = toLatin1(DateToStr(d.time));
        break;
    case Channel::Note:
        destination = toLatin1(d.note);
        break;
    default:
        break;
    }
}

template <typename T>
void TRawFileSignal<T>::setText(const char* channel, int index, const QString& text)
{
    // Only the note can be edited as text; other channels and bad indexes are ignored.
    if (index < 0 || index >= size() || channelOf(channel) != Channel::Note)
        return;
    data[static_cast<size_t>(index)].note = text;
}

template <typename T>
void TRawFileSignal<T>::setValue(const char* channel, int index, int value)
{
    if (index < 0 || index >= size())
        return;
    dataStruct& d = data[static_cast<size_t>(index)];
    const Channel c = channelOf(channel);
    // Value channels take the int truncated to 16 bits, as readEvent's casts do.
    if (std::uint16_t* field = valueField(d, c)) {
        *field = static_cast<std::uint16_t>(value);
        return;
    }
    switch (c) {
    case Channel::Modo: d.mode = static_cast<std::uint8_t>(value); break;
    case Channel::Error: d.error = static_cast<std::uint8_t>(value); break;
    case Channel::Rejected:
        // Only the rejected bit changes: with mode 3 and value 1 the other bits stay, and value 0
        // clears just that bit.
        d.mode = static_cast<std::uint8_t>(value != 0 ? (d.mode | RejectedBit) : (d.mode & ~RejectedBit));
        break;
    // Id and Marca can be set here, though getValue and getText return nothing for them.
    case Channel::Id: d.id = static_cast<std::uint32_t>(value); break;
    case Channel::Marca: d.mark = static_cast<std::uint16_t>(value); break;
    default: break;
    }
}

template <typename T>
void TRawFileSignal<T>::loadFromSource(const TSource* source)
{
    // A null source appends nothing.
    if (source == nullptr)
        return;
    const std::vector<TSource::acqDataStruct> acquired = source->getData();
    data.reserve(data.size() + acquired.size());
    for (size_t i = 0; i < acquired.size(); ++i) {
        const TSource::acqDataStruct& a = acquired[i];
        dataStruct d;
        // Ids count from 1 within this source, even when earlier readings are already in data, so
        // ids can repeat; saveToXml writes positions instead.
        d.id = static_cast<std::uint32_t>(i + 1);
        // Both copies of each pressure and of the rate start from the same acquired value.
        d.PS = d.PS_ADQ = a.ps;
        d.PD = d.PD_ADQ = a.pd;
        d.FC = d.FC_ADQ = a.fc;
        d.time = a.time;
        d.mode = a.mode;
        d.error = a.error;
        d.computeDerived();
        data.push_back(std::move(d));
    }
}

template <typename T>
void TRawFileSignal<T>::loadFromXml(const QDomElement& resultSet)
{
    // Read into a copy so that a bad event leaves the signal untouched.
    std::vector<dataStruct> loaded;
    for (QDomElement e = resultSet.firstChildElement(QStringLiteral("event")); !e.isNull(); e = e.nextSiblingElement())
        loaded.push_back(readEvent(DomEvent(e)));
    data.insert(data.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
}

template <typename T>
DataFileTable TRawFileSignal<T>::eventTable(const char* container)
{
    return {container, "event", DataFileTable::Rows::FromFirstNamed, kEventFields, kEventAttributes};
}

template <typename T>
TSignal::dataStruct TRawFileSignal<T>::eventOf(const DataFileRow& row)
{
    // Converts one row through the same readEvent as loadFromXml, so a bad text throws the same
    // way; unlike loadFromXml, it appends nothing to a signal.
    return readEvent(RowEvent(row));
}

template <typename T>
void TRawFileSignal<T>::saveToXml(XmlWriter& writer) const
{
    // Dates are written as zero-padded "%04d/%02d/%02d" and times as "%02d:%02d", the exact forms
    // RowEvent's fast paths expect. Seconds are dropped, so a reading reloads at its whole minute.
    for (size_t i = 0; i < data.size(); ++i) {
        const dataStruct& d = data[i];
        int year, month, day;
        DecodeDate(d.time, year, month, day);
        const int minutes = MinuteOfDay(d.time);
        writer.startElement(QStringLiteral("event"));
        // The position, not the stored id: the id is renumbered at every save.
        writer.attribute(QStringLiteral("id"), QString::number(i + 1));
        writer.attribute(QStringLiteral("modo"), QString::number(d.mode));
        writer.textElement(QStringLiteral("date"), cFormat("%04d/%02d/%02d", year, month, day));
        writer.textElement(QStringLiteral("time"), cFormat("%02d:%02d", minutes / 60, minutes % 60));
        writer.textElement(QStringLiteral("ps"), QString::number(d.PS));
        writer.textElement(QStringLiteral("ps_adq"), QString::number(d.PS_ADQ));
        writer.textElement(QStringLiteral("pd"), QString::number(d.PD));
        writer.textElement(QStringLiteral("pd_adq"), QString::number(d.PD_ADQ));
        writer.textElement(QStringLiteral("fc"), QString::number(d.FC));
        writer.textElement(QStringLiteral("fc_adq"), QString::number(d.FC_ADQ));
        writer.textElement(QStringLiteral("error"), QString::number(d.error));
        writer.textElement(QStringLiteral("note"), d.note);
        writer.endElement();
    }
}

// The only instantiation; the header's extern template declaration keeps other files from
// instantiating it themselves.
template class TRawFileSignal<signed char>;
