"""Driving Vorlane Tamblorin through AT-SPI as a screen-reader user does (Debian's python3-pyatspi).

- find(root, role, name): searches the objects that are SHOWING (hidden pages of stacked widgets stay
  in Qt's tree); every action finds its target again just before acting, because Qt creates and drops
  accessible objects lazily;
- press(...): the object's accessible action (Press/Toggle/...), else a real pointer click with
  xdotool at the centre of the object; press(..., pointer=True) goes straight to the pointer;
- set_text(field, text): AT-SPI EditableText, else pointer focus + typing with xdotool;
- read_tree(root): walks the whole tree and reads each object's name, role, states and children, as a
  screen reader does on every window change (the text of editable fields too). Returns the number of
  objects read.
"""
import os, subprocess, time
import pyatspi

# When set (pages_loop.py sets it to the application's pid), waits stop at once if that process ends.
WATCH_PID = None
TEXT_ROLES = ("text", "password text", "entry", "spin button", "combo box")
ACTIONS = ("Press", "press", "Toggle", "toggle", "click", "Click", "activate", "Activate")


def log(*a):
    print(*a, flush=True)


def safe(f, default=None):
    try:
        return f()
    except Exception:
        return default


# ------------------------------------------------------------------ the application on the bus
def application(timeout=20):
    """The first application on the AT-SPI bus (the only one on the kit's own bus)."""
    desk = pyatspi.Registry.getDesktop(0)
    end = time.time() + timeout
    while time.time() < end:
        for i in range(safe(lambda: desk.childCount, 0) or 0):
            a = safe(lambda: desk.getChildAtIndex(i))
            if a is not None:
                return a
        time.sleep(0.1)
    raise TimeoutError("the application is not on the accessibility bus")


def alive(pid):
    try:
        return open(f"/proc/{pid}/stat").read().split()[2] not in ("Z", "X")
    except OSError:
        return False


class ApplicationGone(RuntimeError):
    pass


def check_alive():
    if WATCH_PID is not None and not alive(WATCH_PID):
        raise ApplicationGone("the application ended")


def exit_status(out_dir, timeout=3.0):
    """The application's exit status once it ended (written by run.sh), or None."""
    p = os.path.join(out_dir, "app.status")
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(p) and open(p).read().strip():
            return open(p).read().strip()
        time.sleep(0.1)
    return None


# ------------------------------------------------------------------ reading
def role(a):
    return safe(a.getRoleName, "?")


def name(a):
    return safe(lambda: a.name or "", "")


def states(a):
    return safe(lambda: a.getState().getStates(), []) or []


def showing(a):
    st = safe(a.getState)
    return bool(st) and st.contains(pyatspi.STATE_SHOWING) and st.contains(pyatspi.STATE_VISIBLE)


def text_of(a):
    try:
        return a.queryText().getText(0, -1)
    except Exception:
        return name(a)


def walk(acc, depth=0, only_showing=True):
    """Yields (depth, object); with only_showing, the subtrees of objects that are not showing are
    left out (the application and its windows, depth < 2, are always entered)."""
    if acc is None:
        return
    if only_showing and depth >= 2 and not showing(acc):
        return
    yield depth, acc
    for i in range(safe(lambda: acc.childCount, 0) or 0):
        c = safe(lambda: acc.getChildAtIndex(i))
        if c is not None:
            yield from walk(c, depth + 1, only_showing)


def read_tree(root, only_showing=True):
    """Reads name, role, states and children of every object, and the text of editable fields."""
    n = 0
    for _, a in walk(root, only_showing=only_showing):
        role(a), name(a), states(a)
        if role(a) in TEXT_ROLES:
            text_of(a)
        n += 1
    return n


def ask_every_index(a):
    """Asks `a` for its name, role, states and every child index from -1 to its child count + 1, as
    a screen reader holding counts read earlier does. Returns its children in range."""
    role(a), name(a), states(a)
    count = safe(lambda: a.childCount, 0) or 0
    children = []
    for i in range(-1, count + 2):
        c = safe(lambda: a.getChildAtIndex(i))
        if c is None:
            continue
        if 0 <= i < count:
            children.append(c)
        else:
            role(c), name(c)
    return children


def probe_tree(root, limit=5000):
    """Walks the showing tree from `root`, asking every object for every child index from -1 to its
    child count + 1. Returns the objects probed (to be probed again with probe_again once the page
    changed, as a screen reader answers from what it read before)."""
    seen = []
    todo = [(0, root)]
    while todo and len(seen) < limit:
        depth, a = todo.pop()
        if a is None or (depth >= 2 and not showing(a)):
            continue
        seen.append(a)
        for c in reversed(ask_every_index(a)):
            todo.append((depth + 1, c))
    return seen


def probe_again(objects):
    """Asks objects read earlier (now perhaps covered or gone) for every child index again."""
    for a in objects:
        ask_every_index(a)


def find_all(root, role_=None, name_=None, contains=None):
    roles = role_ if isinstance(role_, (tuple, list, set)) else (role_,) if role_ else None
    out = []
    for _, a in walk(root):
        if roles and role(a) not in roles:
            continue
        n = name(a)
        if (name_ is not None and n != name_) or (contains is not None and contains not in n):
            continue
        out.append(a)
    return out


def find(root, role_=None, name_=None, contains=None, nth=0):
    f = find_all(root, role_, name_, contains)
    return f[nth] if len(f) > nth else None


def wait(root, role_=None, name_=None, contains=None, timeout=10, nth=0):
    end = time.time() + timeout
    while True:
        f = find_all(root, role_, name_, contains)
        if len(f) > nth:
            return f[nth]
        check_alive()
        if time.time() >= end:
            raise TimeoutError(f"no {role_ or 'object'} {name_ if name_ is not None else contains!r} within {timeout} s")
        time.sleep(0.15)


def wait_text(root, contains, timeout=10):
    """Waits until some showing object's name (or field text) holds `contains`."""
    end = time.time() + timeout
    while True:
        for _, a in walk(root):
            if contains in name(a) or (role(a) in TEXT_ROLES and contains in text_of(a)):
                return a
        check_alive()
        if time.time() >= end:
            raise TimeoutError(f"no text {contains!r} within {timeout} s")
        time.sleep(0.15)


# ------------------------------------------------------------------ acting
def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)


def pointer_click(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if e.width <= 0 or e.height <= 0:
        raise RuntimeError(f"object without extents: {role(acc)} {name(acc)!r}")
    # No --sync: xdotool would wait for a motion that never comes when the pointer is there already.
    xdo("mousemove", e.x + e.width // 2, e.y + e.height // 2)
    time.sleep(0.1)
    xdo("click", 1)


def key(*keys):
    for k in keys:
        xdo("key", "--clearmodifiers", k)
        time.sleep(0.05)


def do_action(acc):
    act = acc.queryAction()
    for i in range(act.nActions):
        if act.getName(i) in ACTIONS:
            return act.doAction(i)
    raise RuntimeError("no press action")


def press(root, role_=None, name_=None, contains=None, pointer=False, timeout=10):
    """Finds the object (just before acting) and presses it: accessible action, else pointer click."""
    acc = wait(root, role_, name_, contains, timeout=timeout)
    if not pointer:
        try:
            do_action(acc)
            return
        except Exception:
            acc = find(root, role_, name_, contains) or acc
    pointer_click(acc)


def set_text(acc, text):
    try:
        acc.queryEditableText().setTextContents(text)
        if text_of(acc) == text:
            return True
    except Exception:
        pass
    pointer_click(acc)
    key("ctrl+a", "BackSpace")
    xdo("type", "--delay", 15, text)
    time.sleep(0.2)
    return text_of(acc) == text
