"""Spelling in text fields: a misspelt word typed into a field is marked, a correct one is not,
even when the locale names no language (the English dictionary is the fallback)."""

import unittest

from harness import E2ETestCase, red_pixels, run, wait_for
from pages import page

# Two fields side by side; the page reports where they are once laid out.
FIELDS = page("""
<style>body { margin: 0; } textarea { position: absolute; top: 40px; width: 420px; height: 120px;
  font: 22px sans-serif; border: 1px solid #888; outline: none; resize: none; }</style>
<textarea id=wrong style="left: 40px"></textarea><textarea id=right style="left: 520px"></textarea>
<script>
window.addEventListener("load", () => requestAnimationFrame(() => {
  const box = id => { const r = document.getElementById(id).getBoundingClientRect();
                      return [r.left, r.top, r.width, r.height]; };
  report({wrong: box("wrong"), right: box("right")});
}));
</script>""")


class SpellingTest(E2ETestCase):
    pages = {"/": FIELDS}

    def type_into(self, window, origin, box, text):
        x, y = origin[0] + int(box[0] + box[2] / 2), origin[1] + int(box[1] + box[3] / 2)
        run("xdotool", "mousemove", str(x), str(y), "click", "1", env=self.display.env)
        run("xdotool", "type", "--delay", "20", text, env=self.display.env)

    def test_a_misspelt_word_is_marked(self):
        program = self.start(extra_env={"LC_ALL": "C", "LANG": "C", "LANGUAGE": ""})
        window = self.main_window(program)
        boxes = self.server.next_report()
        origin = window.client_geometry()[:2]
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env, check=False)

        self.type_into(window, origin, boxes["right"], "the quick brown fox ")
        self.type_into(window, origin, boxes["wrong"], "the qiuck brwon fox ")

        def area(box):
            return (origin[0] + int(box[0]), origin[1] + int(box[1]), int(box[2]), int(box[3]))

        wait_for(lambda: red_pixels(self.display, *area(boxes["wrong"])) > 10, what="the misspelt words marked")
        self.assertEqual(red_pixels(self.display, *area(boxes["right"])), 0, "correct words are not marked")
        program.end()


if __name__ == "__main__":
    unittest.main()
