/*
 * Lets callers run the postal-code dialog FmZipora by setting path properties, calling FormShow,
 * then SetRetVal and reading pc郵便番号 and pc住所. The values live as QObject properties under the
 * names below. FormShow stores the paths and the dialog's results in one static LibraryState
 * shared by every ClsZipora, and SetRetVal copies the stored results back into properties, so
 * SetRetVal reports the last completed FormShow of any instance.
 */
#include "postalfinder/clszipora.h"

#include "postalfinder/fmzipora.h"

namespace {

// One copy per loaded library, shared by every instance.
struct LibraryState {
    QString dataPath;
    QString yubinPath;
    QString resultCode;
    QString resultAddress;
};

LibraryState& state() {
    static LibraryState s;
    return s;
}

const char* const k郵便番号 = "pc郵便番号";
const char* const k住所 = "pc住所";
const char* const kDtDir = "pcDtDir";
const char* const kYubinDir = "pcYubinDir";
const char* const kData = "pcData";
const char* const kYubin = "pcYubin";

} // namespace

ClsZipora::ClsZipora(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("ClsZipora"));
    // Made in the interface order, all empty.
    for (const char* name : {k郵便番号, k住所, kDtDir, kYubinDir, kData, kYubin}) {
        // All six exist from the start as empty texts, so reading one before it is set gives an
        // empty value, not an invalid QVariant.
        setProperty(name, QString());
    }
}

QString ClsZipora::pc郵便番号() const {
    return property(k郵便番号).toString();
}
void ClsZipora::setPc郵便番号(const QString& v) {
    setProperty(k郵便番号, v);
}
QString ClsZipora::pc住所() const {
    return property(k住所).toString();
}
void ClsZipora::setPc住所(const QString& v) {
    setProperty(k住所, v);
}
// The four path properties come back as stored, unconverted; FormShow reads pcData and pcYubin as
// text.
QVariant ClsZipora::pcDtDir() const {
    return property(kDtDir);
}
void ClsZipora::setPcDtDir(const QVariant& v) {
    setProperty(kDtDir, v);
}
QVariant ClsZipora::pcYubinDir() const {
    return property(kYubinDir);
}
void ClsZipora::setPcYubinDir(const QVariant& v) {
    setProperty(kYubinDir, v);
}
QVariant ClsZipora::pcData() const {
    return property(kData);
}
void ClsZipora::setPcData(const QVariant& v) {
    setProperty(kData, v);
}
QVariant ClsZipora::pcYubin() const {
    return property(kYubin);
}
void ClsZipora::setPcYubin(const QVariant& v) {
    setProperty(kYubin, v);
}

ClsZipora::~ClsZipora() = default;

// One hook for every instance; when set, FormShow shows the dialog without a modal loop and hands
// it to the script.
std::function<void(QDialog& dialog)>& ClsZipora::dialogScript() {
    static std::function<void(QDialog&)> script;
    return script;
}

bool ClsZipora::FormShow() {
    LibraryState& s = state();
    s.dataPath = pcData().toString();
    s.yubinPath = pcYubin().toString();
    // Cleared on every call, so an error text describes only this showing.
    error_.clear();

    zipora::FmZipora dialog; // no owner window
    // On failure the stored results are left as the last successful showing set them.
    if (!dialog.open(s.dataPath, s.yubinPath, &error_)) {
        return false;
    }
    if (const auto& script = dialogScript()) {
        dialog.show();
        script(dialog);
        // A dialog the script left open is rejected, so the results are read from a closed dialog.
        if (dialog.isVisible()) {
            dialog.reject();
        }
    } else {
        dialog.exec();
    }
    s.resultCode = dialog.resultCode();
    s.resultAddress = dialog.resultAddress();
    return true;
}

// The results go into the properties; the return value is always an invalid QVariant.
QVariant ClsZipora::SetRetVal() {
    setPc郵便番号(state().resultCode);
    setPc住所(state().resultAddress);
    return {};
}
