// The UI description object: the base sObject of every object built from a
// UI database tree, the plain root and placeholder classes, the listener
// through which objects report to their screen or dialog, the owned object
// list and the ways an owner routes updates, drawing and input to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Orvo {
class Graphics;
class Image;
}  // namespace Orvo

class sObject;

// One (name, value) property of an object, as read from the database.
struct ObjectProperty {
    std::string name;
    std::string value;
};

// The objects of one tree in pre-order, element 0 the root; the list owns
// them.
using ObjectList = std::vector<std::unique_ptr<sObject>>;

// Where objects report, always by object name. Every operation is empty
// here; screens and dialogs override what they need.
class sListener {
public:
    virtual ~sListener() = default;
    virtual void OnButton(std::string objectName) { (void)objectName; }
    virtual void OnCloseRequest(std::string objectName) { (void)objectName; }
    virtual void OnCheckbox(std::string objectName, bool checked) { (void)objectName, (void)checked; }
    virtual void OnBarChanged(std::string objectName, float value) { (void)objectName, (void)value; }
    virtual void OnListSelect(std::string listName, std::string itemText) { (void)listName, (void)itemText; }
};

// Record kinds of the database.
enum ObjectKind : int {
    OBJECT_KIND_MAIN = 0,
    OBJECT_KIND_MENU = 1,
    OBJECT_KIND_DIALOG = 2,
    OBJECT_KIND_SPRITE = 3,
    OBJECT_KIND_TEXT = 4,
    OBJECT_KIND_BUTTON = 5,
    OBJECT_KIND_BOX = 6,
};

class sObject {
public:
    sObject() = default;
    // Releases every database image the object took through UseDtmImage.
    virtual ~sObject();
    sObject(const sObject&) = delete;
    sObject& operator=(const sObject&) = delete;

    virtual int GetIndex() { return index; }
    virtual void SetIndex(int i) { index = i; }
    // Reads the class's own keys; runs after ApplyObjectProperties.
    virtual void ReadOwnProperties() {}
    virtual void SetListener(sListener* l) { listener = l; }
    virtual void Draw(Orvo::Graphics* g) { (void)g; }
    virtual void Update(int updateCount) { (void)updateCount; }
    virtual void MouseMove(int x, int y) { (void)x, (void)y; }
    // Click counts: 1 left, 2 left double, 3 middle, -1 right, -2 right
    // double. True when the press or release was handled.
    virtual bool MouseDown(int x, int y, int clickCount) { (void)x, (void)y, (void)clickCount; return false; }
    virtual bool MouseUp(int x, int y, int clickCount) { (void)x, (void)y, (void)clickCount; return false; }
    virtual void MouseWheel(int x, int y, int delta) { (void)x, (void)y, (void)delta; }
    virtual void KeyUp(int keyCode) { (void)keyCode; }
    virtual void KeyDown(int keyCode) { (void)keyCode; }
    virtual void KeyChar(char c) { (void)c; }
    virtual void SetVisible(bool on) { visible = on; }
    // Becomes the parent's focused child; false without a parent.
    virtual bool TakeFocus();
    // The focus moves to a sibling when it takes it; false for an object of
    // another parent.
    virtual bool PassFocusTo(sObject* other);
    virtual void CheckMouseLeave(int x, int y) { (void)x, (void)y; }

    // The image of the key from the database's image table, remembered so
    // that the object gives it back when it is destroyed; null when the key
    // names no loadable image.
    Orvo::Image* UseDtmImage(const std::string& key);
    // Asks the parent for the focus the way controls do when the pointer
    // enters them; true when this object holds it afterwards.
    bool ObtainFocus();

    // The object above it in its tree (null for the root), the child that
    // holds its focus and the list that owns it.
    sObject* Parent() const { return parent; }
    sObject* FocusedChild() const { return focusedChild; }
    ObjectList* OwnerList() const { return ownerList; }
    // None of its children holds the focus any more.
    void ClearFocusedChild() { focusedChild = nullptr; }
    // Where the loader puts a new object: under its parent (null for the
    // root), owned by the list.
    void PlaceInTree(sObject* parentObject, ObjectList* owner);
    sListener* Listener() const { return listener; }
    bool IsVisible() const { return visible; }

    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<ObjectProperty> properties;
    int kind = 0;
    int subtype = 0;

protected:
    sListener* listener = nullptr;  // not owned

private:
    bool visible = false;
    int index = 0;
    sObject* parent = nullptr;        // not owned
    sObject* focusedChild = nullptr;  // not owned
    ObjectList* ownerList = nullptr;  // not owned
    std::vector<std::string> mUsedImageKeys;
};

// The root configuration object of a kind-0 tree: the application's size,
// name, version and maker.
class sMain : public sObject {
public:
    int xResolution = 0;
    int yResolution = 0;
    std::string gameName;
    std::string version;
    std::string company;
};

// The root object of a screen's tree.
class sMenu : public sObject {};
// The root object of a dialog's tree.
class sDialog : public sObject {};
// A box record of no known subtype; the base of the list and edit boxes.
class sUnkn : public sObject {};

// The first object of the list with exactly that name, or null.
sObject* FindObjectByName(const std::string& name, const ObjectList& list);
// The value of the object's first property of exactly that name, or "".
std::string GetPropertyValue(const std::string& name, const sObject* object);
// Destroys every object of the list in order and empties the list.
void DestroyObjectList(ObjectList& list);
// rx <= x <= rx + width and ry <= y <= ry + height.
bool PointInRect(int rx, int ry, int width, int height, int x, int y);

// How an owner drives its list. Attaching gives each object its index, the
// listener and the focus, in list order, so each parent starts with its last
// child focused.
void AttachObjectList(ObjectList& list, sListener* listener);
void UpdateObjectList(ObjectList& list, int updateCount);
// Later objects draw over earlier ones.
void DrawObjectList(ObjectList& list, Orvo::Graphics* g);
// Pointer moves reach every object (and then its mouse-leave check).
void RouteMouseMove(ObjectList& list, int x, int y);
// Presses, releases and the wheel reach only the root's focused child.
bool RouteMouseDown(ObjectList& list, int x, int y, int clickCount);
bool RouteMouseUp(ObjectList& list, int x, int y, int clickCount);
void RouteMouseWheel(ObjectList& list, int x, int y, int delta);
// Keys reach every object.
void RouteKeyDown(ObjectList& list, int keyCode);
void RouteKeyUp(ObjectList& list, int keyCode);
void RouteKeyChar(ObjectList& list, char c);
