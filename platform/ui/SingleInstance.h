#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace zuvo::ui {

// One running copy of the program per user: a lock file that the running copy holds until it ends.
// A lock left behind by a copy that crashed is taken over (its process no longer exists).
class SingleInstance {
public:
    // The lock "<folder>/<name>.lock"; folder empty: the user's runtime folder (the temporary
    // folder where there is none).
    explicit SingleInstance(const QString& name = QStringLiteral("Norlix.TessamondMAPA.Instance"),
                            const QString& folder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock; false when another running copy does, or when the
    // lock file cannot be made.
    bool acquire();
    bool isHeld() const;
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace zuvo::ui
