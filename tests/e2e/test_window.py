"""The main window as a user meets it: where everything is, where the focus
goes, maximise and restore, and closing it."""
import os
import re
import subprocess
import unittest

from harness import (ES_MULTILINE, ES_READONLY, WS_HSCROLL, WS_MAXIMIZEBOX, WS_MINIMIZEBOX,
                     WS_SYSMENU, WS_THICKFRAME, WS_VSCROLL, ABOUT_CAPTION, ABOUT_CLASS, MAIN_CAPTION,
                     MAIN_CLASS, SOURCE, E2ETestCase, env_path, layout_bounds, layout_id, read_layout,
                     wait_for)
from whoisd import Server

PANEL_TOP = 75  # the resize rule's fixed top of the output panel
CLIENT = (536, 340)


def unquote(value):
    return value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                         check=True).stdout.split()
    return int(out[0]), int(out[1])


class MainWindow(E2ETestCase):
    def controls_by_id(self):
        return {w["id"]: w for w in self.app.tree() if w["hwnd"] != self.app.hwnd}

    def expected_rect(self, name, client):
        """Where the layout puts a control, once the resize rule has run."""
        layout = self.app.layout
        section = layout[name]
        bounds = layout_bounds(layout, name)
        align = section.get("align")
        if name == "Panel1":
            return [0, PANEL_TOP, client[0], client[1] - PANEL_TOP]
        if align == "client":
            parent = self.expected_rect(section["parent"], client)
            border = bounds[0]  # the designed inset is the parent's border
            return [border, border, parent[2] - 2 * border, parent[3] - 2 * border]
        return bounds

    def check_layout(self, client):
        controls = self.controls_by_id()
        for name, section in self.app.layout.items():
            if "id" not in section or "bounds" not in section:
                continue
            with self.subTest(control=name, client=client):
                w = controls[int(section["id"], 0)]
                self.assertEqual(w["rect"], self.expected_rect(name, client))
                self.assertTrue(w["visible"])

    def test_layout_captions_and_frame(self):
        form = self.app.client()
        self.assertEqual(form["client"][2:], list(CLIENT))
        self.check_layout(CLIENT)

        sw, sh = screen_size()
        left, top, width, height = form["window"]
        self.assertLessEqual(abs(left - (sw - width) // 2), 1, form)
        self.assertLessEqual(abs(top - (sh - height) // 2), 1, form)

        main = self.app.tree()[0]
        self.assertEqual(main["text"], "Morvane")
        self.assertEqual(main["class"], "TInterForm")
        self.assertFalse(main["style"] & WS_THICKFRAME, "the border must not be draggable")
        for bit, what in [(WS_SYSMENU, "system menu"), (WS_MINIMIZEBOX, "minimise"),
                          (WS_MAXIMIZEBOX, "maximise")]:
            self.assertTrue(main["style"] & bit, what)

        controls = self.controls_by_id()
        app = self.app
        self.assertEqual(controls[app.id_of("Label1")]["text"], "Query:")
        pane = controls[app.id_of("OutputWindow")]
        self.assertIn("Memo", pane["class"])
        want = ES_MULTILINE | ES_READONLY | WS_HSCROLL | WS_VSCROLL
        self.assertEqual(pane["style"] & want, want)
        self.assertEqual(pane["text"], "")
        query = controls[app.id_of("QueryItem")]
        self.assertEqual(query["class"], "ComboBox")
        self.assertEqual(query["style"] & 3, 2, "CBS_DROPDOWN: editable with a list")
        self.assertEqual(app.combo()["items"], [])
        # Radio groups: caption, item captions, item 0 selected.
        for group in ("QueryServer", "LookFunction"):
            with self.subTest(group=group):
                section = app.layout[group]
                self.assertEqual(controls[app.id_of(group)]["text"], unquote(section["caption"]))
                items = [(controls[int(section[f"item{i}.id"])]["text"],
                          controls[int(section[f"item{i}.id"])]["checked"]) for i in (0, 1)]
                self.assertEqual(items, [(unquote(section["item0"]), 1),
                                         (unquote(section["item1"]), 0)])
        self.assertEqual(
            [controls[1031]["text"], controls[1032]["text"]],
            ["whois.internic.net", "whois.apnic.net"])
        self.shot("start")

    def test_focus_starts_in_pane_and_tab_cycles(self):
        app = self.app
        pane, query = app.id_of("OutputWindow"), app.id_of("QueryItem")

        query_hwnd = app.hwnd_of("QueryItem")

        def focused():
            f = app.focus()
            # The query box's focus sits in the combo box's edit child.
            return query if f["parent"] == query_hwnd else f["id"]

        self.assertEqual(focused(), pane)
        for expected in [1031, 1041, query, pane]:
            app.key("Tab")
            wait_for(lambda: focused() == expected, 5, f"focus on control {expected}")

    def test_maximise_gives_the_pane_the_room_and_restore_brings_it_back(self):
        app = self.app
        app.click("Label1")
        app.key("alt+space", "x")  # the system menu's Maximize, no window manager needed
        wait_for(lambda: app.client()["zoomed"], 10, "the window to be maximised")
        client = app.client()["client"][2:]
        self.assertGreater(client[0], CLIENT[0])
        self.assertGreater(client[1], CLIENT[1])
        self.check_layout(tuple(client))
        self.shot("maximised")

        app.key("alt+space", "r")
        wait_for(lambda: not app.client()["zoomed"], 10, "the window to be restored")
        self.assertEqual(app.client()["client"][2:], list(CLIENT))
        self.check_layout(CLIENT)

    def test_opens_in_the_show_state_it_is_started_with(self):
        # As a shortcut set to "Minimized" or "Maximized" starts it.
        self.app.kill()
        for flag, state in [("/min", "iconic"), ("/max", "zoomed")]:
            with self.subTest(flag=flag):
                start = subprocess.Popen(["wine", "start", "/wait", flag, "/unix",
                                          env_path("MORVANE_EXE")])
                self.addCleanup(start.kill)
                hwnd = wait_for(lambda: self.probe.find(MAIN_CLASS, MAIN_CAPTION), 30,
                                "the main window")
                shown = wait_for(lambda: (lambda c: c["visible"] and c)(
                    self.probe.call("clientrect", hwnd)), 10, "the window shown")
                self.assertTrue(shown[state], shown)
                self.probe.call("close", hwnd)
                self.assertEqual(start.wait(15), 0)

    def test_drop_down_list_shows_eight_queries(self):
        self.serve(Server(lines=["answer"]))
        for n in range(12):
            self.app.lookup(f"query{n:02d}")
        combo = self.app.control("QueryItem")
        self.app.click_screen(combo["screen"][0] + combo["screen"][2] - 8,
                              combo["screen"][1] + combo["screen"][3] // 2)
        wait_for(lambda: self.app.combo()["dropped"], 10, "the list to drop down")
        lists = self.probe.call("find", "ComboLBox", "-")["hwnd"]
        rows = self.probe.call("clientrect", lists)["client"][3]
        item = self.probe.call("itemheight", self.app.hwnd_of("QueryItem"))["height"]
        self.shot("dropped")
        self.app.key("Escape")
        self.assertEqual(rows // item, 8, f"list {rows} px, items {item} px")

    def test_about_box_shows_the_project_version(self):
        with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
            major, minor = re.search(r"project\(Morvane VERSION (\d+)\.(\d+)", f.read()).groups()
        self.app.click("SpeedButton2")
        about = wait_for(lambda: self.probe.find(ABOUT_CLASS, ABOUT_CAPTION), 10, "the About box")
        texts = {w["id"]: w["text"] for w in self.probe.call("tree", about)["windows"]}
        self.assertEqual(texts[layout_id(read_layout("About"), "Version")],
                         f"Version {major}.{minor}")

    def test_closing_the_window_ends_the_program(self):
        def idle():
            pass

        def never_ending_lookup():
            self.serve(Server(mode="hang", lines=["first line", "and then nothing"]))
            self.app.lookup("smith", wait_end=False)
            self.app.wait_pane_ends("and then nothing")
            self.assertFalse(self.app.combo()["enabled"])

        def about_box_shown():
            self.app.click("SpeedButton2")
            wait_for(lambda: self.probe.find(ABOUT_CLASS, ABOUT_CAPTION), 10, "the About box")

        for n, situation in enumerate([idle, never_ending_lookup, about_box_shown]):
            with self.subTest(situation=situation.__name__):
                if n:
                    self.restart()
                situation()
                self.app.close_window()
                self.assertEqual(self.app.wait_exit(), 0)
                self.assertFalse(self.probe.find(ABOUT_CLASS, ABOUT_CAPTION))

if __name__ == "__main__":
    unittest.main()
