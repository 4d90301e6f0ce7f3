#!/usr/bin/env python3
"""Creates the example database shop.db: a small shop with customers,
products, orders and order lines, holding the kinds of values an export meets
in real data (NULLs, non-ASCII names, quotes, commas, line breaks, dates,
reals, BLOBs).

Usage: make_example_db.py PATH
"""
import datetime as dt
import random
import sqlite3
import sys
import os

CUSTOMERS = [
    ("Ada", "Lovelace", "London", "UK"),
    ("Jürgen", "Großmann", "Zürich", "CH"),
    ("Renée", "Müller", "Paris", "FR"),
    ("Seán", "O'Brien", "Dublin", "IE"),
    ("Zoë", "Ñúñez", "Madrid", "ES"),
    ("张", "伟", "北京", "CN"),
    ("Mary", "Smith, Jr.", "New York", "US"),
    ("Tom", "\"The Boss\" Jones", "Chicago", "US"),
    ("Åsa", "Lindqvist", "København", "DK"),
    ("Piotr", "Wiśniewski", "Kraków", "PL"),
]
PRODUCTS = [
    ("Notebook A5", 3.5, "paper"),
    ("Fountain pen", 24.9, "writing"),
    ("Ink, blue (50 ml)", 6.25, "writing"),
    ("Desk lamp \"Luxo\"", 49.0, "office"),
    ("Stapler", 12.0, "office"),
    ("Paper clips 100×", 1.99, "office"),
    ("Sketchbook A4", 8.75, "paper"),
    ("Eraser", 0.5, "writing"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    if os.path.exists(path):
        os.remove(path)
    rnd = random.Random(7)
    con = sqlite3.connect(path)
    con.executescript(
        """
        CREATE TABLE customers (
          id INTEGER PRIMARY KEY AUTOINCREMENT,
          first_name TEXT NOT NULL,
          last_name TEXT NOT NULL,
          city TEXT,
          country CHAR(2),
          email TEXT,
          created_at DATETIME
        );
        CREATE TABLE products (
          id INTEGER PRIMARY KEY,
          name VARCHAR(80) NOT NULL,
          price NUMERIC(10,2) NOT NULL,
          category TEXT,
          picture BLOB
        );
        CREATE TABLE orders (
          id INTEGER PRIMARY KEY,
          customer_id INTEGER NOT NULL REFERENCES customers(id),
          order_date DATE NOT NULL,
          shipped BOOLEAN NOT NULL DEFAULT 0,
          note TEXT
        );
        CREATE TABLE order_lines (
          order_id INTEGER NOT NULL REFERENCES orders(id),
          line_no INTEGER NOT NULL,
          product_id INTEGER NOT NULL REFERENCES products(id),
          quantity INTEGER NOT NULL,
          unit_price REAL NOT NULL,
          PRIMARY KEY (order_id, line_no)
        );
        CREATE TABLE orders_archive (
          id INTEGER PRIMARY KEY,
          customer_id INTEGER NOT NULL,
          order_date DATE NOT NULL,
          shipped BOOLEAN NOT NULL DEFAULT 0,
          note TEXT
        );
        CREATE INDEX ix_orders_customer ON orders(customer_id);
        CREATE VIEW order_totals AS
          SELECT o.id AS order_id, c.last_name AS customer,
                 round(sum(l.quantity * l.unit_price), 2) AS total
          FROM orders o JOIN customers c ON c.id = o.customer_id
          JOIN order_lines l ON l.order_id = o.id GROUP BY o.id;
        """
    )
    start = dt.datetime(2026, 1, 5, 9, 30, 0)
    for i, (first, last, city, country) in enumerate(CUSTOMERS):
        email = None if i % 4 == 3 else f"{first.lower()}.{i}@example.org"
        con.execute(
            "INSERT INTO customers(first_name,last_name,city,country,email,created_at) VALUES (?,?,?,?,?,?)",
            (first, last, city, country, email, (start + dt.timedelta(days=i, minutes=17 * i)).strftime("%Y-%m-%d %H:%M:%S")),
        )
    for i, (name, price, category) in enumerate(PRODUCTS, start=1):
        picture = bytes(range(i, i + 8)) if i % 3 == 0 else None
        con.execute("INSERT INTO products VALUES (?,?,?,?,?)", (i, name, price, category, picture))
    notes = [None, "", "deliver before noon", "gift wrap;\nhandle with care", "call \"Billing\" first", "Rückfrage beim Kunden"]
    line_count = 0
    for order_id in range(1, 41):
        day = dt.date(2026, 2, 1) + dt.timedelta(days=order_id * 2)
        con.execute(
            "INSERT INTO orders VALUES (?,?,?,?,?)",
            (order_id, rnd.randint(1, len(CUSTOMERS)), day.isoformat(), order_id % 3 != 0, notes[order_id % len(notes)]),
        )
        for line_no in range(1, rnd.randint(1, 4) + 1):
            product = rnd.randint(1, len(PRODUCTS))
            con.execute(
                "INSERT INTO order_lines VALUES (?,?,?,?,?)",
                (order_id, line_no, product, rnd.randint(1, 12), PRODUCTS[product - 1][1]),
            )
            line_count += 1
    for order_id in range(1, 6):
        day = dt.date(2025, 11, 1) + dt.timedelta(days=order_id * 5)
        con.execute(
            "INSERT INTO orders_archive VALUES (?,?,?,?,?)",
            (order_id, order_id, day.isoformat(), 1, None if order_id % 2 else "archived, \"paid\""),
        )
    con.commit()
    con.close()


if __name__ == "__main__":
    main()
