/*
 * Declares a command-button widget whose published settings are Qt properties over private fields.
 * Setters that take a QVariant return a bool and may refuse the value; the last refusal is kept in
 * refusals_ and read back through lastErrorNumber() and lastErrorMessage(). Pictures are held
 * twice: as the QVariant the caller gave, which the getters return unchanged, and as a decoded
 * Picture that loadPicture() fills. Value, ButtonState and buttonState() all read the one flag
 * down_. Beside the property fields sit the rectangles of the last paint and the tooltip's window,
 * timer and elapsed clock.
 */
#pragma once
// VxCmdBtn: the command button of every screen. A caption, pictures for the
// normal, pressed and disabled states, a bevel with its own colours, a
// rounded or square border, chiselled text, toggle behaviour, a tooltip,
// and navigation of a bound record source.
//
// Properties keep their published names. A value outside a property's range
// is refused: the property keeps its value, and the refusal is reported
// through propertyRefused() with error 380 (481 for pictures) and the
// property's own message, readable afterwards from lastErrorNumber() and
// lastErrorMessage().

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "controls/button/vxdatasource.h"
#include "controls/button/vxglobal.h"
#include "controls/common/vxcommon.h"
#include "controls/common/vxcontrol.h"

namespace vx {

// The accessors named by the Font properties are not declared in this class body, so they come
// from the common::FontShortcuts base, which is given VxCmdBtn as its template argument.
class VXCMD_EXPORT VxCmdBtn : public QWidget, public common::FontShortcuts<VxCmdBtn> {
    Q_OBJECT
    Q_PROPERTY(QVariant Style READ style WRITE setStyle)
    Q_PROPERTY(QString FontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool FontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool FontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool FontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(double FontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(bool FontStrikethru READ fontStrikethru WRITE setFontStrikethru)
    Q_PROPERTY(QVariant Picture READ picture WRITE setPicture)
    Q_PROPERTY(QColor LightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor ShadeColor READ shadeColor WRITE setShadeColor)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QVariant BevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(QVariant ButtonState READ buttonState WRITE setButtonState)
    Q_PROPERTY(QVariant Toggle READ toggle WRITE setToggle)
    Q_PROPERTY(QVariant ZoomFactor READ zoomFactor WRITE setZoomFactor)
    Q_PROPERTY(QVariant CaptionPosition READ captionPosition WRITE setCaptionPosition)
    Q_PROPERTY(QVariant RoundedCorners READ roundedCorners WRITE setRoundedCorners)
    Q_PROPERTY(QVariant Border READ border WRITE setBorder)
    Q_PROPERTY(QVariant ColorSource READ colorSource WRITE setColorSource)
    Q_PROPERTY(bool Value READ value NOTIFY ValueChanged)
    Q_PROPERTY(QVariant SizePicture READ sizePicture WRITE setSizePicture)
    Q_PROPERTY(QVariant MouseFocus READ mouseFocus WRITE setMouseFocus)
    Q_PROPERTY(QVariant PictureDown READ pictureDown WRITE setPictureDown)
    Q_PROPERTY(QVariant PictureDisabled READ pictureDisabled WRITE setPictureDisabled)
    Q_PROPERTY(QVariant DataMethod READ dataMethod WRITE setDataMethod)
    Q_PROPERTY(QVariant MultiLine READ multiLine WRITE setMultiLine)
    Q_PROPERTY(QColor ChiselColor READ chiselColor WRITE setChiselColor)
    Q_PROPERTY(QVariant ChiselText READ chiselText WRITE setChiselText)
    Q_PROPERTY(QColor DisabledColor READ disabledColor WRITE setDisabledColor)
    Q_PROPERTY(QString ToolTip READ toolTipText WRITE setToolTipText)
    Q_PROPERTY(QVariant MousePointer READ mousePointer WRITE setMousePointer)
    Q_PROPERTY(QVariant MouseIcon READ mouseIcon WRITE setMouseIcon)
    Q_PROPERTY(int HdnHeight READ hdnHeight)
    Q_PROPERTY(int HdnWidth READ hdnWidth)
    Q_PROPERTY(QVariant Bookmark READ bookmark WRITE setBookmark)
    Q_PROPERTY(QVariant Appearance READ appearance WRITE setAppearance)
    Q_PROPERTY(QVariant BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(QColor BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)

public:
    enum { ErrInvalidProperty = 380, ErrInvalidPicture = 481 };
    // buttonState() returns Down (0) when down_ is true and Up (1) otherwise, so the number is the
    // reverse of value(); VxDefaults::load accepts 0 to 1 for ButtonState and starts from 1.
    enum ButtonStateValue { Down = 0, Up = 1 };
    // borderStyle_ alone backs three properties: roundedCorners() is true only for BorderRounded
    // and border() for both other values, so a square border reads RoundedCorners false but Border
    // true.
    enum BorderStyleValue { BorderNone = 0, BorderRounded = 1, BorderSquare = 2 };
    // The enumerators run from CapTop = 0 to CapOverlaid = 4, the range VxDefaults::load accepts
    // for CaptionPosition; capPos_ stores the plain int, so reordering them changes what a stored
    // number means.
    enum CaptionPositionValue { CapTop, CapBottom, CapLeft, CapRight, CapOverlaid };
    // ChiselValue spans 0 to 2 and MultiLineValue 0 to 3, the same ranges VxDefaults::load and its
    // dialog accept for ChiselText and MultiLine.
    enum ChiselValue { ChiselNone, ChiselInset, ChiselRaised };
    enum MultiLineValue { SingleLine, LinesCentre, LinesLeft, LinesRight };
    // The nine data methods number 0 (DvNone) to 8 (DvMovePrev) in declaration order; dataMethod_
    // holds one of them as a plain int.
    enum DataMethodValue {
        DvNone,
        DvAddNew,
        DvDelete,
        DvUpdate,
        DvBookmark,
        DvMoveFirst,
        DvMoveLast,
        DvMoveNext,
        DvMovePrev
    };

    explicit VxCmdBtn(QWidget* parent = nullptr);
    explicit VxCmdBtn(const QString& caption, QWidget* parent = nullptr);
    ~VxCmdBtn() override;

    // ---- properties
    QVariant style() const { return style_; }
    // QVariant setters return a bool; the QColor setters and setToolTipText return nothing.
    bool setStyle(const QVariant& v);
    QVariant picture() const { return pictureValue_; }
    bool setPicture(const QVariant& v);
    QColor lightColor() const { return light_; }
    void setLightColor(const QColor& c);
    QColor shadeColor() const { return shade_; }
    void setShadeColor(const QColor& c);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);
    QVariant bevelWidth() const { return bevel_; }
    bool setBevelWidth(const QVariant& v);
    QVariant buttonState() const { return down_ ? Down : Up; }
    bool setButtonState(const QVariant& v);
    QVariant toggle() const { return toggle_; }
    bool setToggle(const QVariant& v);
    QVariant zoomFactor() const { return zoom_; }
    bool setZoomFactor(const QVariant& v);
    QVariant captionPosition() const { return capPos_; }
    bool setCaptionPosition(const QVariant& v);
    QVariant roundedCorners() const { return borderStyle_ == BorderRounded; }
    bool setRoundedCorners(const QVariant& v);
    QVariant border() const { return borderStyle_ != BorderNone; }
    bool setBorder(const QVariant& v);
    QVariant colorSource() const { return colorSource_; }
    bool setColorSource(const QVariant& v);
    // Value has no WRITE and ValueChanged as its notify signal; it reads down_, the same flag
    // buttonState() reports in reverse.
    bool value() const { return down_; }
    QVariant sizePicture() const { return sizePicture_; }
    bool setSizePicture(const QVariant& v);
    QVariant mouseFocus() const { return mouseFocus_; }
    bool setMouseFocus(const QVariant& v);
    QVariant pictureDown() const { return pictureDownValue_; }
    bool setPictureDown(const QVariant& v);
    QVariant pictureDisabled() const { return pictureDisabledValue_; }
    bool setPictureDisabled(const QVariant& v);
    QVariant dataMethod() const { return dataMethod_; }
    bool setDataMethod(const QVariant& v);
    QVariant multiLine() const { return multiLine_; }
    bool setMultiLine(const QVariant& v);
    QColor chiselColor() const { return chiselColor_; }
    void setChiselColor(const QColor& c);
    QVariant chiselText() const { return chisel_; }
    bool setChiselText(const QVariant& v);
    QColor disabledColor() const { return disabledColor_; }
    void setDisabledColor(const QColor& c);
    QString toolTipText() const { return tipText_; }
    // Only stores tipText_, with no check and no refusal; QWidget's own toolTip property is not
    // touched here.
    void setToolTipText(const QString& t) { tipText_ = t; }
    QVariant mousePointer() const { return mousePointer_; }
    bool setMousePointer(const QVariant& v);
    QVariant mouseIcon() const { return mouseIconValue_; }
    bool setMouseIcon(const QVariant& v);
    // HdnHeight and HdnWidth have no WRITE; they read back the widget's current height() and
    // width() and so change with every resize.
    int hdnHeight() const { return height(); }
    int hdnWidth() const { return width(); }
    QVariant bookmark() const { return bookmark_; }
    // Any QVariant is stored as given, with no range check and no refusal.
    void setBookmark(const QVariant& v) { bookmark_ = v; }
    QVariant appearance() const { return appearance_; }
    bool setAppearance(const QVariant& v);
    QVariant borderStyle() const { return borderStyle_; }
    bool setBorderStyle(const QVariant& v);
    QColor backColor() const { return back_; }
    void setBackColor(const QColor& c);
    QColor foreColor() const { return fore_; }
    void setForeColor(const QColor& c);
    QString caption() const { return caption_; }
    void setCaption(const QString& c);

    // Kept as a plain pointer, unlike tip_, so it does not reset itself when the source object is
    // destroyed; passing nullptr leaves dataSource() null.
    void setDataSource(DataSource* source) { dataSource_ = source; }
    DataSource* dataSource() const { return dataSource_; }

    // The last refusal of a property value.
    int lastErrorNumber() const { return refusals_.number(); }
    QString lastErrorMessage() const { return refusals_.message(); }

    // What assistive technology announces: the caption without its
    // mnemonic marks, or for a picture button the meaning of its name.
    QString spokenName() const;
    // Exactly what a click does: press and release over the button.
    void pressAndRelease();

    // The container marks its default button; it gets a second frame.
    void setDefaultButton(bool on);
    bool isDefaultButton() const { return defaultButton_; }

    // ---- persistence: the property bag, by the published names
    QVariantMap saveProperties() const;
    void loadProperties(const QVariantMap& bag);

    // ---- layout of the last paint (also persisted)
    QRect pictureRect() const { return rPic_; }
    QRect textRect() const { return rText_; }
    QSize sizeHint() const override;

    // The tooltip's state, for tests and the gallery.
    QWidget* tipWindow() const;
    int tipDelay() const;

    // Shows the about box; tests replace how it is shown.
    static std::function<void(QWidget* parent, const QString& text)> aboutPresenter;
    static QString aboutText();

public slots:
    void DoClick();
    void AboutBox();

signals:
    void Click();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    // cancelDisplay is a pointer so that a directly connected slot can write its answer into the
    // emitter's variable before the emit returns.
    void Error(int number, const QString& description, int scode, const QString& source,
               const QString& helpFile, int helpContext, bool* cancelDisplay);
    // cancel is passed the same way, as a pointer a directly connected slot can set.
    void QueryMethod(bool* cancel);
    void ValueChanged(bool value);
    void propertyRefused(int number, const QString& message);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // A decoded picture may carry a pixmap, an icon or neither; isNull() is true only when both
    // are null, so either one alone counts as a picture.
    struct Picture {
        QPixmap pixmap;
        QIcon icon;
        bool isIcon = false;
        bool isNull() const { return pixmap.isNull() && icon.isNull(); }
        QSize size() const;
    };

    // Returns whatever refusals_.refuse() returns, so a setter can end with return refuse(...) and
    // hand that result straight to its caller.
    bool refuse(int number, const QString& message) { return refusals_.refuse(number, message); }
    // const, so it cannot change any field: the caller chooses which Picture and which stored
    // QVariant to replace with the result.
    bool loadPicture(const QVariant& v, Picture* out) const;
    void applySystemColors();
    void press(bool takeFocus);
    void release(bool inside);
    void fireClick();
    void reportDataError(DataSource::Result r);
    void layoutContent(const QRect& area, const Picture& pic);
    QImage disabledImage(const QPixmap& pm) const;
    QColor containerColor() const;
    void showTip();
    void hideTip();
    void startTipTimer();
    void applyCursor();
    QStringList captionLines() const;

    // property values
    int style_ = 0;
    // The values exactly as callers passed them; picture_, pictureDown_ and pictureDisabled_ on
    // the next line hold the decoded forms.
    QVariant pictureValue_, pictureDownValue_, pictureDisabledValue_, mouseIconValue_;
    Picture picture_, pictureDown_, pictureDisabled_;
    QIcon mouseIcon_;
    QColor light_, shade_, borderColor_, chiselColor_, disabledColor_, back_, fore_;
    // bevel_ 2 and borderStyle_ BorderRounded equal the starting values of VxDefaults, BevelWidth
    // 2 and BorderStyle 1.
    int bevel_ = 2;
    // down_ is the single source for value(), buttonState() and the Value property.
    bool down_ = false;
    bool toggle_ = false;
    double zoom_ = 1.0;
    int capPos_ = CapTop;
    int colorSource_ = 0;
    bool sizePicture_ = false;
    bool mouseFocus_ = true;
    int dataMethod_ = DvNone;
    int multiLine_ = SingleLine;
    int chisel_ = ChiselNone;
    QString tipText_;
    int mousePointer_ = 0;
    QVariant bookmark_;
    int appearance_ = 1;
    int borderStyle_ = BorderRounded;
    QString caption_;
    bool ownPicDisabled_ = false;

    // state
    bool pressing_ = false; // a press is being held
    bool toggleWasDown_ = false;
    bool defaultButton_ = false;
    DataSource* dataSource_ = nullptr;
    // Holds the last refused number and message that lastErrorNumber() and lastErrorMessage() read
    // back.
    common::Refusals refusals_;
    QRect rPic_, rText_;
    QTimer tipTimer_;
    // The QPointer becomes null by itself when the tip window is destroyed, so tip_ does not go on
    // pointing at a deleted widget.
    QPointer<QWidget> tip_;
    QElapsedTimer sinceTipHidden_;
    bool tipHiddenOnce_ = false;
};

} // namespace vx
