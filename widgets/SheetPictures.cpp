#include "widgets/SheetPictures.h"

#include "platform/HandedOver.h"
#include "widgets/DecodedPicture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QRunnable>
#include <QThreadPool>
#include <QVector>

#include <future>
#include <utility>
#include <vector>

namespace SheetPictures {

namespace {

// QPixmap::load writes each number of its key as hex digits byte by byte in memory order, the low
// digit of a byte before its high one.
template <class T>
void appendHex(QString &key, T value)
{
    static const char digits[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        key += QLatin1Char(digits[bytes[i] & 0xf]);
        key += QLatin1Char(digits[bytes[i] >> 4]);
    }
}

// A share of the pictures decoded and premultiplied one after the other on a thread of the global
// pool, where a conversion Qt makes runs on that thread itself. The job is allocated here, before
// its hand-over (HandedOver).
class Decoding final : public QRunnable
{
public:
    Decoding(const QStringList &files, std::promise<QVector<QImage>> result)
        : m_job(Job{files, std::move(result)})
    {
    }
    void run() override { m_job(); }

private:
    struct Job {
        QStringList files;
        std::promise<QVector<QImage>> result;
        void operator()()
        {
            QVector<QImage> pictures;
            pictures.reserve(files.size());
            for (const QString &file : qAsConst(files))
                pictures << DecodedPicture::read(file);
            result.set_value(std::move(pictures));
        }
    };
    HandedOver<Job> m_job;
};

struct Kept {
    QString key;
    QPixmap pixmap;
};

std::vector<Kept> &kept()
{
    static std::vector<Kept> pictures;
    return pictures;
}

enum class Decoded { NotStarted, Started, Kept };
Decoded decoded = Decoded::NotStarted;

// The shares of files(), in its order.
std::vector<std::future<QVector<QImage>>> &decoding()
{
    static std::vector<std::future<QVector<QImage>>> shares;
    return shares;
}

// Pictures per job: a few jobs side by side on the pool, so that the first window that needs them
// (the home screen, in the turn after the main window's first paint) waits a fraction of the whole.
constexpr int kShare = 8;

} // namespace

const QStringList &files()
{
    static const QStringList names = [] {
        QStringList list;
        // The tiles of the home screen, each with its look under the pointer.
        for (const char *tile : {"about", "beifeng", "mijuan", "morefuntions", "quanTi", "readtestsites",
                                 "shujuxiufu_2", "tiku", "video", "yati"}) {
            for (const char *look : {"normal", "hover"})
                list << QStringLiteral(":/MainHomePage/images/MainHomePage/%1_%2.png")
                            .arg(QLatin1String(tile), QLatin1String(look));
        }
        // The artwork of the dialogs.
        list << QStringLiteral(":/QMessage/images/QMessage/subjectbk.png")
             << QStringLiteral(":/QMessage/images/QMessage/tianjiabijitankuang.png")
             << QStringLiteral(":/QMessage/images/QMessage/tixingjieshi.png");
        // The welcome window's logos, the title bar's plate.
        list << QStringLiteral(":/Welcome/images/Welcome/logo.png")
             << QStringLiteral(":/Welcome/images/Welcome/velmoralogo.png")
             << QStringLiteral(":/images/NavigationLabel/OneNavigation_BK_Normal.png");
        // The screens of the computer-based exam.
        for (const char *screen : {"check_full_bg", "login_bg", "machine_instruction_bg", "material_bg",
                                   "seat_no2_bg", "seat_no_bg"})
            list << QStringLiteral(":/machine/images/machine/%1.png").arg(QLatin1String(screen));
        return list;
    }();
    return names;
}

QString cacheKey(const QString &file)
{
    // As QPixmap::load makes it for a pixmap it loads (a pixmap, not a bitmap: type 0).
    const QFileInfo info(file);
    QString key = QLatin1String("qt_pixmap") + info.absoluteFilePath();
    appendHex(key, uint(info.lastModified().toSecsSinceEpoch()));
    appendHex(key, quint64(info.size()));
    appendHex(key, uint(0));
    return key;
}

void cacheSmall(const QStringList &files)
{
    for (const QString &file : files) {
        const QString key = cacheKey(file);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            continue;
        // As QPixmap::load makes a pixmap of the picture it reads (Qt::AutoColor).
        const QImage picture = DecodedPicture::load(file);
        if (!picture.isNull())
            QPixmapCache::insert(key, QPixmap::fromImage(picture));
    }
}

void start()
{
    if (decoded != Decoded::NotStarted)
        return;
    decoded = Decoded::Started;
    for (int first = 0; first < files().size(); first += kShare) {
        std::promise<QVector<QImage>> result;
        decoding().push_back(result.get_future());
        QThreadPool::globalInstance()->start(new Decoding(files().mid(first, kShare), std::move(result)));
    }
}

void prepare()
{
    start();
    if (decoded == Decoded::Started) {
        decoded = Decoded::Kept;
        int file = 0;
        for (std::future<QVector<QImage>> &share : decoding()) {
            const QVector<QImage> pictures = share.get();
            for (const QImage &picture : pictures) {
                // A picture that cannot be read is left to Qt's load (which fails the same way).
                if (!picture.isNull())
                    kept().push_back({cacheKey(files().at(file)), QPixmap::fromImage(picture)});
                ++file;
            }
        }
        decoding().clear();
    }
    for (const Kept &picture : kept()) {
        QPixmap cached;
        if (!QPixmapCache::find(picture.key, &cached))
            QPixmapCache::insert(picture.key, picture.pixmap);
    }
}

} // namespace SheetPictures
