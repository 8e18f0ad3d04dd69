import os
import sys

# The module is built into build/python; make it importable without installing.
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "build", "python"))
