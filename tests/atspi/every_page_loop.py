"""every_page_loop.py N: run by run_screen_reader_walk.sh. Adds the fake player by its typed address,
then N times opens the detail page and the schedule page and goes back; in turn, one loop in four also
opens and closes each of: the door plate and queue counter pages; the zone editor and the screen type
choice; the schedule's programme sheet, programme menu, slot sheet and its time and date pickers; the
programmes side (the programmes tab, a new programme's editor and its add-item catalogue). After each change it asks
the objects read before the change, then every object now showing, for every child index from -1 to
their child count + 1, as a screen reader does. Exit status: 0 when the application is alive at the
end, 1 when it ended, 2 when the walk could not go on."""
import os, subprocess, sys, time
import atspi_walk
from atspi_walk import *

N = int(sys.argv[1]) if len(sys.argv) > 1 else 20
OUT = os.environ["VT_OUT"]
PID = int(os.environ["APP_PID"])
PLAYER = "Bureau"
TILE = ("push button", "frame")
T0 = time.time()
STEP = ["start"]
TRACE = os.environ.get("VT_TRACE") == "1"
read_before = []
PROBE_TIME = [0.0]


def stamp():
    return f"[{time.time() - T0:6.1f} s]"


def step(what):
    STEP[0] = what
    if TRACE:
        log(f"{stamp()}   {what}")


def probe(a):
    """The objects read before the change first, then the tree as it is now."""
    global read_before
    t = time.time()
    probe_again(read_before)
    read_before = probe_tree(a)
    PROBE_TIME[0] += time.time() - t
    return len(read_before)


def start_player():
    port_file = os.path.join(OUT, "player.port")
    here = os.path.dirname(os.path.abspath(__file__))
    p = subprocess.Popen([sys.executable, os.path.join(here, "fake_player.py"), "0",
                          os.path.join(OUT, "fake_player.log"), port_file], stderr=subprocess.DEVNULL)
    end = time.time() + 10
    while time.time() < end:
        if os.path.exists(port_file):
            return p, int(open(port_file).read())
        time.sleep(0.1)
    raise RuntimeError("the fake player did not start")


def back(a, then_wait=None):
    press(a, "push button", "Retour")
    if then_wait:
        wait_text(a, then_wait, 10)


def leave(a, then_wait):
    """« Retour », and « leave without saving » when the page asks."""
    press(a, "push button", "Retour")
    time.sleep(0.3)
    for b in ("Quitter sans enregistrer", "Quitter", "Abandonner", "Ne pas enregistrer"):
        if find(a, "push button", b) is not None:
            press(a, "push button", b)
            break
    wait_text(a, then_wait, 10)


def add_player(a, port):
    press(a, "push button", "Ajouter un écran")
    press(a, "page tab", "Manuel")
    time.sleep(0.4)
    set_text(wait(a, "text", "Nom de l'écran"), PLAYER)
    set_text(wait(a, "text", "Adresse IP"), "127.0.0.1")
    set_text(wait(a, "text", "Port"), str(port))
    press(a, "push button", "Continuer")
    wait(a, name_="Confirmer cet écran", timeout=10)
    wait_text(a, "Présélectionné", 25)
    press(a, "push button", "Enregistrer cet écran")
    wait(a, TILE, PLAYER, timeout=15)
    time.sleep(0.3)


def make_programme(a):
    """Programmes tab → « Nouveau programme » → a name → « Enregistrer » → back to the players."""
    press(a, None, "Programmes")
    press(a, "push button", "Nouveau programme")
    set_text(wait(a, "text", "Nom du programme"), "Matinée")
    press(a, "push button", "Enregistrer")
    time.sleep(0.5)
    leave(a, "Nouveau programme")
    press(a, None, "Écrans")
    wait(a, TILE, PLAYER, timeout=10)


def wait_gone(a, role_, name_, timeout=10):
    end = time.time() + timeout
    while find(a, role_, name_) is not None:
        check_alive()
        if time.time() > end:
            raise TimeoutError(f"« {name_} » still shown")
        time.sleep(0.15)


def opened(a, what, button, shown):
    """Presses the push button named `button`, waits for the (role, name) `shown`, then probes."""
    step(what)
    press(a, "push button", button)
    wait(a, *shown, timeout=10)
    return probe(a)


def escaped(a, what, gone):
    """Escape, as a keyboard user closes a sheet or picker; waits until (role, name) `gone` is gone."""
    step(what)
    key("Escape")
    wait_gone(a, *gone)
    return probe(a)


def escape_sheet(a, title):
    """Closes the sheet or dialog showing `title` by Escape, as a keyboard user does."""
    key("Escape")
    end = time.time() + 10
    while find(a, contains=title) is not None:
        check_alive()
        if time.time() > end:
            raise TimeoutError(f"« {title} » still shown after Escape")
        time.sleep(0.15)


def door_and_queue(a):
    n = 0
    step("open the door plate page")
    press(a, "push button", "Plaque de porte : changer mon état")
    wait_text(a, "Disponible", 10)
    n += probe(a)
    step("back to the detail page"); back(a, "Résolution"); n += probe(a)
    step("open the queue counter")
    press(a, "push button", "Guichet de file d'attente")
    wait_text(a, "En cours", 10)
    n += probe(a)
    step("back to the detail page"); back(a, "Résolution"); n += probe(a)
    return n


def zones_and_screen_type(a):
    n = 0
    step("open the zone editor")
    press(a, "push button", "Écran divisé en zones")
    wait(a, "push button", "Plein écran", timeout=10)
    n += probe(a)
    step("back to the detail page"); leave(a, "Résolution"); n += probe(a)
    step("open the screen type choice")
    press(a, "push button", contains="Type d'écran")
    wait(a, "push button", "Bandeau horizontal", timeout=10)
    n += probe(a)
    step("close the screen type choice"); escape_sheet(a, "Bandeau horizontal"); n += probe(a)
    return n


def schedule_sheets(a):
    """On the schedule page: the programme sheet, the programme's menu, the slot sheet with its time
    and date pickers; the programme taken off the schedule again at the end."""
    n = 0
    step("open the programme sheet")
    press(a, "push button", "Ajouter un programme")
    wait_text(a, "Ajouter un programme au planning", 10)
    n += probe(a)
    step("choose the programme in the sheet")
    press(a, None, "Matinée")
    wait(a, "push button", "Afficher le menu", timeout=10)
    n += probe(a)
    # A popup menu is no child of the application in the tree: a screen reader meets it through
    # the events the application sends while it opens, which are read here the same way.
    step("open the programme's menu")
    press(a, "push button", "Afficher le menu")
    n += probe(a)
    step("close the programme's menu"); key("Escape"); n += probe(a)
    n += opened(a, "open the slot sheet", "Nouveau créneau", ("push button", "Début : 09:00"))
    n += opened(a, "open the start time picker", "Début : 09:00", ("push button", "OK"))
    n += escaped(a, "close the time picker", ("push button", "OK"))
    n += opened(a, "open the start date picker", "Début : —", ("push button", "Mois précédent"))
    n += escaped(a, "close the date picker", ("push button", "Mois précédent"))
    step("close the slot sheet"); escape_sheet(a, "Début : 09:00"); n += probe(a)
    step("take the programme off the schedule through its menu")
    press(a, "push button", "Afficher le menu")
    time.sleep(0.3)
    key("Up", "Return")
    wait_gone(a, "push button", "Afficher le menu")
    return n


def programmes_side(a):
    n = 0
    step("open the programmes tab")
    press(a, None, "Programmes")
    wait(a, "push button", "Importer un programme", timeout=10)
    n += probe(a)
    n += opened(a, "open a new programme", "Nouveau programme", ("push button", "Ajouter un élément"))
    n += opened(a, "open the add-item catalogue", "Ajouter un élément", ("text", "Rechercher un module…"))
    n += escaped(a, "close the add-item catalogue", ("text", "Rechercher un module…"))
    step("leave the programme editor"); leave(a, "Nouveau programme"); n += probe(a)
    step("back to the players tab")
    press(a, None, "Écrans")
    wait(a, TILE, PLAYER, timeout=10)
    n += probe(a)
    return n


def one_loop(a, k):
    """Every loop: the players list → the detail page → the schedule page → back → back, the
    sequence that ended the application. Besides, in turn, one loop in four each: the door plate and
    queue counter pages, the zone editor and screen type choice, the schedule's sheets and pickers,
    the programmes side."""
    turn = (k - 1) % 4
    n = 0
    step("open the detail page")
    press(a, TILE, PLAYER, pointer=(k % 2 == 0))
    wait_text(a, "Résolution", 10)
    n += probe(a)
    if turn == 0:
        n += door_and_queue(a)
    elif turn == 1:
        n += zones_and_screen_type(a)
    step("open the schedule page")
    press(a, "push button", "Planification (créneaux horaires)")
    wait_text(a, "Programmes de ce planning", 10)
    n += probe(a)
    if turn == 2:
        n += schedule_sheets(a)
    step("back to the detail page"); leave(a, "Résolution"); n += probe(a)
    step("back to the players list"); back(a)
    wait(a, TILE, PLAYER, timeout=10)
    n += probe(a)
    if turn == 3:
        n += programmes_side(a)
    return n


def ended(k):
    log(f"{stamp()} the application ended in loop {k}, during: {STEP[0]}")
    sys.exit(1)


def main():
    atspi_walk.WATCH_PID = PID
    player, port = start_player()
    try:
        a = application()
        wait(a, "frame", contains="Vorlane Tamblorin", timeout=20)
        try:
            step("add the player")
            add_player(a, port)
        except Exception as e:
            if not alive(PID):
                ended(0)
            log(f"{stamp()} could not add the player: {type(e).__name__}: {e}")
            sys.exit(2)
        log(f"{stamp()} player added (127.0.0.1:{port})")
        try:
            step("make a programme")
            make_programme(a)
        except Exception as e:
            if not alive(PID):
                ended(0)
            log(f"{stamp()} could not make a programme: {type(e).__name__}: {e}")
            sys.exit(2)
        for k in range(1, N + 1):
            t = time.time()
            try:
                n = one_loop(a, k)
            except Exception as e:
                if not alive(PID):
                    ended(k)
                log(f"{stamp()} loop {k}: stopped during: {STEP[0]}: {type(e).__name__}: {e}")
                sys.exit(2)
            if not alive(PID):
                ended(k)
            log(f"{stamp()} loop {k}: {time.time() - t:.1f} s, {n} objects probed ({PROBE_TIME[0]:.1f} s probing)"); PROBE_TIME[0] = 0
        time.sleep(1)
        if not alive(PID):
            ended(N)
        log(f"{stamp()} alive after {N} loops")
    finally:
        player.terminate()
        try:
            player.wait(3)
        except Exception:
            player.kill()


main()
