#include "platform/core/Registry.h"

#include "platform/core/Exceptions.h"

#include <QSettings>
#include <QStandardPaths>

#include <cstring>

namespace {

const QString ProgramKey = QStringLiteral("Software/Norlix/Tessamond ZUVO");
const QString StringPrefix = QStringLiteral("sz:");
const QString IntegerPrefix = QStringLiteral("dword:");
const QString BinaryPrefix = QStringLiteral("hex:");
// Present in a key that was created while it holds nothing else.
const QString KeyMarker = QStringLiteral(".key");

[[noreturn]] void fail(const QString& message)
{
    throw ERegistryException(message.toStdString());
}

} // namespace

QString RegistryKey::iniFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Norlix/Tessamond ZUVO.ini");
}

QString RegistryKey::groupOf(const QString& key)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.compare(ProgramKey, Qt::CaseInsensitive) == 0)
        return QString();
    if (path.startsWith(ProgramKey + QLatin1Char('/'), Qt::CaseInsensitive))
        return path.mid(ProgramKey.size() + 1);
    return path;
}

RegistryKey::RegistryKey(const QString& key)
    : m_group(groupOf(key)), m_settings(std::make_unique<QSettings>(iniFilePath(), QSettings::IniFormat))
{
    if (!m_group.isEmpty())
        m_settings->beginGroup(m_group);
}

RegistryKey::~RegistryKey() = default;

bool RegistryKey::exists() const
{
    return !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
}

bool RegistryKey::valueExists(const QString& name) const
{
    return name != KeyMarker && m_settings->contains(name);
}

QStringList RegistryKey::valueNames() const
{
    QStringList names = m_settings->childKeys();
    names.removeAll(KeyMarker);
    return names;
}

QStringList RegistryKey::subkeyNames() const
{
    return m_settings->childGroups();
}

QString RegistryKey::raw(const QString& name) const
{
    return m_settings->value(name).toString();
}

RegistryKey::Kind RegistryKey::kindOf(const QString& name) const
{
    if (!valueExists(name))
        return Kind::None;
    const QString v = raw(name);
    if (v.startsWith(IntegerPrefix))
        return Kind::Integer;
    if (v.startsWith(BinaryPrefix))
        return Kind::Binary;
    return Kind::String;
}

QString RegistryKey::readString(const QString& name) const
{
    if (kindOf(name) != Kind::String)
        fail(QStringLiteral("Invalid data type for '%1'").arg(name));
    const QString v = raw(name);
    return v.startsWith(StringPrefix) ? v.mid(StringPrefix.size()) : v;
}

int RegistryKey::readInteger(const QString& name) const
{
    if (kindOf(name) != Kind::Integer)
        fail(QStringLiteral("Invalid data type for '%1'").arg(name));
    bool ok = false;
    const quint32 v = raw(name).mid(IntegerPrefix.size()).toUInt(&ok, 16);
    if (!ok)
        fail(QStringLiteral("Invalid data type for '%1'").arg(name));
    return static_cast<int>(v);
}

QByteArray RegistryKey::readBinary(const QString& name) const
{
    if (kindOf(name) != Kind::Binary)
        fail(QStringLiteral("Invalid data type for '%1'").arg(name));
    const QString hex = raw(name).mid(BinaryPrefix.size()).remove(QLatin1Char(','));
    return QByteArray::fromHex(hex.toLatin1());
}

double RegistryKey::readFloat(const QString& name) const
{
    const QByteArray bytes = readBinary(name);
    if (bytes.size() != static_cast<qsizetype>(sizeof(double)))
        fail(QStringLiteral("Invalid data type for '%1'").arg(name));
    double v = 0;
    std::memcpy(&v, bytes.constData(), sizeof v);
    return v;
}

void RegistryKey::writeString(const QString& name, const QString& value)
{
    // Prefixed only where the text itself could be read as another kind.
    const bool ambiguous = value.startsWith(IntegerPrefix) || value.startsWith(BinaryPrefix)
        || value.startsWith(StringPrefix);
    m_settings->setValue(name, ambiguous ? StringPrefix + value : value);
}

void RegistryKey::writeInteger(const QString& name, int value)
{
    m_settings->setValue(name,
                         IntegerPrefix
                             + QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')));
}

void RegistryKey::writeBinary(const QString& name, const QByteArray& value)
{
    m_settings->setValue(name, BinaryPrefix + QString::fromLatin1(value.toHex(',')));
}

void RegistryKey::writeFloat(const QString& name, double value)
{
    QByteArray bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    writeBinary(name, bytes);
}

void RegistryKey::deleteValue(const QString& name)
{
    m_settings->remove(name);
}

void RegistryKey::create()
{
    if (!exists())
        m_settings->setValue(KeyMarker, QString());
}

void RegistryKey::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        fail(QStringLiteral("No se pudo escribir %1").arg(iniFilePath()));
}
