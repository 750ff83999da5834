# SPDX-License-Identifier: Apache-2.0
"""The exception the package raises for input it cannot use."""


class Error(ValueError):
    """Input the engine or its readers cannot use: a file that cannot be read, a scene or tuning description
    with a fault, a tuning container the engine refuses, a parameter that is not in the tuning.

    The message is the one ``velmozel`` prints after its ``velmozel <command>:`` prefix: it names the file, the
    JSON path (``frames[2].exposure.analog_gian``) and the field at fault. It is a ``ValueError``, so code
    that handles bad values in general handles it too.
    """
